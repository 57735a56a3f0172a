/*
 * Checks how the audio manager turns its table of sounds into playing sources. Each test makes an
 * Engine first, then gets a manager from a template or a registered scene, steps frames and reads
 * the state of the sources. Both ways fill the table inside the builder, because the sources are
 * expected to exist as soon as the manager has been created, while the theme starts only with the
 * first frame. The current manager is reached through one static instance, so the tests compare it
 * by pointer across scene loads and removals.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/content.h"
#include "engine/engine.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/scenes.h"
#include "platform/templates.h"
#include "storage/temp_data_folder.h"
#include "toolkit/AudioManager.h"
#include "toolkit/REnum.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// The clip is a constant level of 0.2 with 1000 samples for each second, so half a second gives
// 500 samples. Short clips at this low rate keep the tests quick.
SharedAudioClip Beep(const std::string& name, float seconds) {
    return std::make_shared<AudioClip>(name, 1000, std::vector<float>(static_cast<size_t>(seconds * 1000), 0.2f));
}

// The clip takes the name of the entry, and the source stays unset because filling it in is the
// manager's work. The defaults describe a sound that plays once at volume and pitch 1.
Sound Entry(const std::string& name, float seconds, bool loop = false, float volume = 1.0f, float pitch = 1.0f) {
    Sound s;
    s.name = name;
    s.clip = Beep(name, seconds);
    s.loop = loop;
    s.volume = volume;
    s.pitch = pitch;
    return s;
}

// The table is filled in by the builder, before the manager is created, as a scene does it.
AudioManager* MakeManager(std::vector<Sound> table) {
    // The builder captures its own copy of the table, so it does not depend on the parameter
    // outliving this call. The same template name is registered again on each call, which is why
    // the returned handle is instantiated and not one looked up by name.
    Template t = Templates::Register("Test/AudioManager", [table](SceneObject& root) {
        root.AddComponent<AudioManager>()->sounds = table;
    });
    SceneObject* o = Instantiate(t);
    return o ? o->GetComponent<AudioManager>() : nullptr;
}

// Managers made inside a scene builder are created with the scene, after the table is filled.
void RegisterManagerScene(const std::string& scene, const std::string& objectName) {
    // The object name is captured by value because the builder runs later, when the scene is
    // loaded. Different object names let a test tell which scene's manager survived.
    Scenes::Register(scene, [objectName](Scene&) {
        SceneObject* o = SceneObject::Create(objectName);
        auto* m = o->AddComponent<AudioManager>();
        m->sounds = {Entry("Theme", 2.0f, true, 0.6f), Entry("Win", 0.5f)};
    });
}

TEST(AudioManager, SoundNamesAreTheEnumerationsMemberNames) {
    const std::vector<std::string> expected = {"Theme", "Success", "Win", "Jump", "SuperJump", "Fail"};
    ASSERT_EQ(REnum::Count<AudioManager::Sounds>(), expected.size());
    // Compares position by position, so a reordered enumeration fails just as a renamed member
    // does.
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(REnum::Name(static_cast<AudioManager::Sounds>(i)), expected[i]);
    }
}

TEST(AudioManager, GivesEverySoundItsOwnSourceSetFromTheTableAndStartsTheTheme) {
    Engine engine;
    RegisterManagerScene("AudioTestScene", "AudioManager");
    engine.LoadSceneNow("AudioTestScene");
    AudioManager* m = AudioManager::Instance();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->sounds.size(), 2u);
    // Read before any frame has run: the sources must already be there when the load returns.
    std::vector<AudioSource*> sources = m->Owner().GetComponents<AudioSource>();
    ASSERT_EQ(sources.size(), 2u);
    for (size_t i = 0; i < sources.size(); ++i) {
        const Sound& s = m->sounds[i];
        EXPECT_EQ(s.source.Get(), sources[i]) << "in table order";
        EXPECT_EQ(sources[i]->clip, s.clip);
        EXPECT_EQ(sources[i]->loop, s.loop);
        EXPECT_EQ(sources[i]->volume, s.volume);
        EXPECT_EQ(sources[i]->pitch, s.pitch);
    }
    EXPECT_FALSE(sources[0]->IsPlaying()) << "the theme waits for the first frame";
    engine.RunFrame(kFrame);
    EXPECT_TRUE(sources[0]->IsPlaying());
    EXPECT_FALSE(sources[1]->IsPlaying());
    // With the first frame this makes about 4.52 s of play. The two-second theme wraps at 2 s and
    // 4 s, and the next wrap would come at 6 s, hence a loop count of 2.
    engine.RunSeconds(4.5, kFrame);
    EXPECT_TRUE(sources[0]->IsPlaying()) << "the theme loops";
    EXPECT_EQ(sources[0]->LoopCount(), 2);
}

TEST(AudioManager, ASecondManagerFromALaterSceneRemovesItselfAndTheFirstPlaysOn) {
    Engine engine;
    RegisterManagerScene("AudioSceneA", "AudioManager A");
    RegisterManagerScene("AudioSceneB", "AudioManager B");
    engine.LoadSceneNow("AudioSceneA");
    AudioManager* first = AudioManager::Instance();
    ASSERT_NE(first, nullptr);
    // Puts the theme about halfway through its two-second clip. A restart would then show as a
    // position near 0, and the few frames that follow do not reach the loop point, so a later
    // position must be larger.
    engine.RunSeconds(1.0, kFrame);
    AudioSource* theme = first->sounds[0].source.Get();
    float before = theme->Time();

    engine.LoadSceneNow("AudioSceneB");
    // A theme starts on its manager's first frame, so a second manager that stayed would have
    // begun to play by now.
    engine.RunFrames(3, kFrame);
    EXPECT_EQ(AudioManager::Instance(), first) << "kept across the single-mode load";
    EXPECT_EQ(SceneObject::FindFirstObjectOfType<AudioManager>(), first);
    int playing = 0;
    SceneObject::ForEachLoadedObject([&](SceneObject& o) {
        EXPECT_NE(o.Name(), "AudioManager B");
        for (AudioSource* s : o.GetComponents<AudioSource>()) playing += s->IsPlaying() ? 1 : 0;
    });
    EXPECT_EQ(playing, 1) << "no second theme";
    EXPECT_GT(theme->Time(), before) << "the first theme was not restarted";
}

TEST(AudioManager, PlayTakesTheFirstSoundWithExactlyThatName) {
    struct Case {
        const char* name;
        std::vector<bool> playing;  // per table entry
    };
    const Case cases[] = {
        {"Jump", {false, false, true, false}},
        {"Win", {false, true, false, false}},
        {"theme", {false, false, false, false}},
        {"Nothing", {false, false, false, false}},
        {"", {false, false, false, false}},
    };
    // A new engine and manager for each name, so that a sound started by one case cannot count in
    // the next.
    for (const Case& c : cases) {
        Engine engine;
        // Two entries named "Theme": only the first is ever played.
        AudioManager* m = MakeManager(
            {Entry("Theme", 5.0f, true), Entry("Win", 1.0f), Entry("Jump", 1.0f), Entry("Theme", 5.0f, true)});
        engine.RunFrame(kFrame);
        // The first frame has started the theme by itself. It is stopped here so that whatever
        // plays afterwards was started by Play.
        m->sounds[0].source->Stop();
        // Capturing starts only after the set-up, so the entries checked below come from Play
        // alone.
        LogCapture log;
        m->Play(c.name);
        for (size_t i = 0; i < c.playing.size(); ++i) {
            EXPECT_EQ(m->sounds[i].source->IsPlaying(), c.playing[i]) << c.name << " entry " << i;
        }
        EXPECT_TRUE(log.Entries().empty()) << "an unknown name is silent in the log too";
    }
}

TEST(AudioManager, OnlyTheFirstOfTwoThemesStartsOnTheFirstFrame) {
    Engine engine;
    AudioManager* m = MakeManager({Entry("Theme", 5.0f, true), Entry("Theme", 5.0f, true)});
    engine.RunFrame(kFrame);
    EXPECT_TRUE(m->sounds[0].source->IsPlaying());
    EXPECT_FALSE(m->sounds[1].source->IsPlaying());
}

TEST(AudioManager, TheInstanceIsNoneOnceItsObjectIsRemovedAndANewOneCanTakeOver) {
    Engine engine;
    AudioManager* m = MakeManager({Entry("Theme", 1.0f, true)});
    EXPECT_EQ(AudioManager::Instance(), m);
    Destroy(&m->Owner());
    // The instance is checked only after a frame has run, which gives the requested removal time
    // to happen. The old pointer must not be used from here on.
    engine.RunFrame(kFrame);
    EXPECT_EQ(AudioManager::Instance(), nullptr);
    AudioManager* next = MakeManager({Entry("Theme", 1.0f, true)});
    EXPECT_EQ(AudioManager::Instance(), next);
    engine.RunFrame(kFrame);
    EXPECT_TRUE(next->sounds[0].source->IsPlaying());
}

TEST(AudioManager, WorksWithTheSynthesisedTable) {
    Engine engine;
    std::vector<Sound> table = MakeSynthesisedSounds();
    ASSERT_EQ(table.size(), REnum::Count<AudioManager::Sounds>());
    for (const Sound& s : table) {
        EXPECT_NE(s.clip, nullptr) << s.name;
        EXPECT_EQ(s.loop, s.name == "Theme") << s.name;
    }
    AudioManager* m = MakeManager(table);
    engine.RunFrame(kFrame);
    m->Play("Jump");
    // One second has to outlast the jump's clip, while the looping theme must still be playing.
    // Entry 3 is read as the jump, which relies on the table following the enumeration: Theme is 0
    // and Jump is 3.
    engine.RunSeconds(1.0, kFrame);
    EXPECT_TRUE(m->sounds[0].source->IsPlaying());
    EXPECT_FALSE(m->sounds[3].source->IsPlaying()) << "the jump is over";
}

// The game itself: the start menu brings the manager and its theme; the main scene's own
// manager gives way to it, and the theme plays on.
TEST(AudioManager, TheGamesThemeStartsAtTheStartMenuAndPlaysOnIntoTheGame) {
    // Declared before the engine and so destroyed after it: the folder is still in place while the
    // engine goes down.
    TempDataFolder data;   // the main scene stores progress and the services keep their records
    Engine engine;
    RegisterContent();
    engine.LoadSceneNow("StartMenuScene");
    engine.RunFrames(2, kFrame);
    AudioManager* m = AudioManager::Instance();
    ASSERT_NE(m, nullptr);
    AudioSource* theme = m->sounds.at(0).source.Get();
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(m->sounds[0].name, "Theme");
    EXPECT_TRUE(theme->IsPlaying());
    engine.RunSeconds(1.0, kFrame);
    float before = theme->Time();

    engine.LoadSceneNow("Main");
    engine.RunFrames(3, kFrame);
    EXPECT_EQ(AudioManager::Instance(), m);
    EXPECT_TRUE(theme->IsPlaying());
    EXPECT_GT(theme->Time(), before);
    int managers = 0;
    // Counts over the loaded objects and not through the instance, which could not reveal a second
    // manager left beside the first.
    SceneObject::ForEachLoadedObject([&](SceneObject& o) { managers += o.GetComponent<AudioManager>() ? 1 : 0; });
    EXPECT_EQ(managers, 1);
}

}  // namespace
