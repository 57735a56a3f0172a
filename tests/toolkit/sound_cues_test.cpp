// The moments a player hears, in the real main scene and level: the debug keys stand in for a
// road part (K, L), an obstacle (D) and the finish (W); each plays its own sound once, through
// the audio manager, so the player's sound switch silences every one of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "car/game_fixture.h"
#include "content/audio_content.h"
#include "engine/audio/audio_system.h"
#include "flow/GameMonitor.h"
#include "platform/canvas.h"
#include "storage/PlayerSwitches.h"
#include "toolkit/AudioManager.h"

namespace {

class SoundCues : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        PlayInMain(EmptyLevel());
        Frames(2);
    }

    // How often each sound of the table has been started so far.
    std::map<std::string, unsigned> Plays() const {
        std::map<std::string, unsigned> plays;
        if (AudioManager* audio = AudioManager::Instance()) {
            for (const Sound& s : audio->sounds) plays[s.name] = s.source ? s.source->PlayCount() : 0;
        }
        return plays;
    }

    // The sounds started since `before`, each with how many times.
    std::map<std::string, unsigned> Since(const std::map<std::string, unsigned>& before) const {
        std::map<std::string, unsigned> started;
        for (const auto& [name, count] : Plays()) {
            unsigned was = before.count(name) ? before.at(name) : 0;
            if (count > was) started[name] = count - was;
        }
        return started;
    }

    Button* FindButton(const std::string& name) const {
        Button* found = nullptr;
        SceneObject::ForEachLoadedObject([&](SceneObject& o) {
            if (!found && o.Name() == name && o.ActiveInHierarchy()) found = o.GetComponent<Button>();
        });
        return found;
    }
};

TEST_F(SoundCues, EachMomentOfTheChainPlaysItsOwnSoundOnce) {
    ASSERT_NE(AudioManager::Instance(), nullptr) << "the main scene brings the audio manager";
    struct Step {
        Key key;
        const char* what;
        std::map<std::string, unsigned> heard;
    };
    // The main car fills two parts a pickup; once it is complete the next part starts a trailing car.
    std::vector<Step> steps = {{Key::K, "a pickup", {{"Success", 1}}},
                               {Key::D, "a part knocked off", {{"Jump", 1}}}};
    for (int i = 0; i < 4; ++i) steps.push_back({Key::K, "a pickup", {{"Success", 1}}});
    steps.push_back({Key::K, "a pickup once the main car is complete starts a trailing car", {{"SuperJump", 1}}});
    steps.push_back({Key::L, "a part for the trailing car", {{"Success", 1}}});
    steps.push_back({Key::D, "the trailing car's part knocked off", {{"Jump", 1}}});
    steps.push_back({Key::W, "the win", {{"Win", 1}}});
    for (size_t i = 0; i < steps.size(); ++i) {
        auto before = Plays();
        TapKey(steps[i].key);
        Frames(1);
        EXPECT_EQ(Since(before), steps[i].heard) << "step " << i << ": " << steps[i].what;
    }
    auto before = Plays();
    Seconds(2);
    EXPECT_TRUE(Since(before).empty()) << "a win is heard once, not every frame it lasts";
}

TEST_F(SoundCues, LosingTheLastPartIsAKnockThenTheFail) {
    TapKey(Key::K);
    auto before = Plays();
    TapKey(Key::D);
    TapKey(Key::D);
    EXPECT_EQ(Since(before), (std::map<std::string, unsigned>{{"Jump", 2}}));
    before = Plays();
    TapKey(Key::D);  // nothing left to knock off: the car is thrown and the level is lost
    Frames(1);
    ASSERT_TRUE(GameMonitor::Instance()->IsGameEnded());
    EXPECT_EQ(Since(before), (std::map<std::string, unsigned>{{"Fail", 1}}));
}

TEST_F(SoundCues, ButtonsAndSwitchesClickAndTheSoundSwitchSilencesEveryCue) {
    Button* pause = FindButton("PauseButton");
    ASSERT_NE(pause, nullptr);
    auto before = Plays();
    Vec2 at = pause->GetRectTransform()->ScreenRect().Center();
    Input().Down(at);
    Frames(1);
    Input().Up(at);
    Frames(2);
    EXPECT_EQ(Since(before)[kClickSound], 1u) << "a tap on a button clicks once";

    // Muted, the cues still start (the music keeps its place) but nothing reaches the speakers.
    AudioSystem& audio = engine_->System<AudioSystem>();
    AudioMixer mixer(22050);
    std::vector<float> out(2 * 2048);
    auto loudest = [&] {
        mixer.Mix(audio, out.data(), 2048);
        float peak = 0;
        for (float v : out) peak = std::max(peak, std::abs(v));
        return peak;
    };
    PlayerSwitches::SetSoundOn(false);
    before = Plays();
    pause->Press();
    TapKey(Key::K);
    EXPECT_EQ(Since(before), (std::map<std::string, unsigned>{{kClickSound, 1}, {"Success", 1}}));
    EXPECT_EQ(loudest(), 0.0f);
    PlayerSwitches::SetSoundOn(true);
    TapKey(Key::K);
    EXPECT_GT(loudest(), 0.01f);
}

}  // namespace
