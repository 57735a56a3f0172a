/*
 * Checks how scenes are loaded, unloaded, searched and replaced, using tiny registered scenes that
 * count their builds and write their hooks to a journal. LoadSceneNow builds a scene at once and
 * sets the stage; Scenes::Load and UnloadAsync only place a request, which takes effect when the
 * next frame runs. The tests therefore check the state both before and after a RunFrame. The last
 * test stands outside the fixture because it needs a moment with no engine at all.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine/engine.h"
#include "platform/log.h"
#include "platform/scenes.h"
#include "platform/time.h"
#include "support/recording_behaviour.h"

namespace {

// Registers a main scene, two level scenes and a menu scene, each with one named object.
class ScenesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"Main", "Level1", "Level2", "StartMenuScene"}) {
            std::string n = name;
            // The builder runs long after this loop has moved on, so it holds its own copy of the
            // name. The last argument is the build index: 0 for the menu, 1 for the main scene and
            // -1 for the levels, which the tests load by name.
            Scenes::Register(n, [this, n](Scene& scene) {
                ++builds[n];
                scene.CreateObject(n + "Root")->AddComponent<Recorder>(&journal, n);
            }, n == "StartMenuScene" ? 0 : (n == "Main" ? 1 : -1));
        }
    }
    bool ObjectExists(const std::string& name) {
        bool found = false;
        // Visits every loaded object without stopping early; the |= keeps an earlier match from
        // being cleared by a later object with another name.
        SceneObject::ForEachLoadedObject([&](SceneObject& o) { found |= o.Name() == name; });
        return found;
    }
    Journal journal;  // outlives the engine, whose teardown still writes to it
    std::map<std::string, int> builds;
    // Must stay the last member. Members are destroyed in reverse order, so the engine goes first,
    // while the journal and the build counts that its scenes refer to still exist.
    Engine engine;
};

TEST_F(ScenesFixture, AnAdditiveLoadIsBuiltOnALaterFrameAndKeepsWhatIsLoaded) {
    engine.LoadSceneNow("Main");
    ASSERT_TRUE(Scenes::Load("Level1", LoadSceneMode::Additive));
    // A true result from Load means only that the request was accepted; the scene is not there
    // until a frame has run.
    EXPECT_FALSE(Scenes::IsLoaded("Level1"));
    int loadedEvents = 0;
    // Subscribed after the main scene is in, so one event is expected. The checks inside would
    // pass unnoticed if the callback never ran, which is why the calls are counted too.
    Scenes::SubscribeLoaded([&](Scene& s, LoadSceneMode mode) {
        ++loadedEvents;
        EXPECT_EQ(s.Name(), "Level1");
        EXPECT_EQ(mode, LoadSceneMode::Additive);
    });
    engine.RunFrame(1.0 / 60);
    EXPECT_TRUE(Scenes::IsLoaded("Level1"));
    EXPECT_EQ(loadedEvents, 1);
    EXPECT_TRUE(ObjectExists("MainRoot"));
    EXPECT_TRUE(ObjectExists("Level1Root"));
    EXPECT_EQ(Scenes::ActiveScene()->Name(), "Main") << "an additive load does not change the active scene";
}

TEST_F(ScenesFixture, ASingleLoadDropsEverythingButObjectsKeptAcrossLoads) {
    engine.LoadSceneNow("Main");
    engine.LoadSceneNow("Level1", LoadSceneMode::Additive);
    SceneObject* music = SceneObject::Create("AudioManager");
    // The object was created like any other and belongs to no registered scene's builder; this
    // call alone is what lets it outlast the single load below.
    KeepAcrossLoads(music);
    Ref<SceneObject> musicRef(music);
    engine.RunSeconds(1.0);
    EXPECT_NEAR(Time::TimeSinceLevelLoad(), 1.0f, 1e-4);

    Scenes::Load("StartMenuScene");
    engine.RunFrame(1.0 / 60);
    EXPECT_TRUE(journal.Has("Main.OnDestroy"));
    EXPECT_TRUE(journal.Has("Level1.OnDestroy"));
    EXPECT_FALSE(Scenes::IsLoaded("Main"));
    EXPECT_TRUE(Scenes::IsLoaded("StartMenuScene"));
    EXPECT_EQ(Scenes::ActiveScene()->Name(), "StartMenuScene");
    EXPECT_TRUE(musicRef) << "a kept object survives";
    // One frame after the load the clock should read about 0.017 s. Without a restart it would be
    // above 1 s, so the limit separates the two clearly.
    EXPECT_LT(Time::TimeSinceLevelLoad(), 0.05f) << "a single load restarts the level clock";
}

TEST_F(ScenesFixture, AnAdditiveLoadDoesNotResetTheLevelClock) {
    engine.LoadSceneNow("Main");
    engine.RunSeconds(1.0);
    Scenes::Load("Level1", LoadSceneMode::Additive);
    engine.RunFrame(1.0 / 60);
    // One second plus a frame gives about 1.017 s, while a clock reset by the load would read no
    // more than that one frame.
    EXPECT_GT(Time::TimeSinceLevelLoad(), 1.0f);
}

TEST_F(ScenesFixture, LoadingByBuildIndexAndUnknownScenes) {
    LogCapture log;
    EXPECT_FALSE(Scenes::Load("Level99", LoadSceneMode::Additive));
    EXPECT_TRUE(log.Contains("Scene 'Level99' couldn't be loaded: no scene of that name is registered",
                             LogLevel::Error));
    // No scene was registered with index 7. Like the unknown name, it is refused at the call, and
    // the frame that follows shows that nothing was queued.
    EXPECT_FALSE(Scenes::Load(7));
    engine.RunFrame(1.0 / 60);
    EXPECT_TRUE(Scenes::LoadedScenes().empty()) << "nothing is half-loaded";
    EXPECT_TRUE(Scenes::Load(0));
    engine.RunFrame(1.0 / 60);
    EXPECT_TRUE(Scenes::IsLoaded("StartMenuScene"));
}

TEST_F(ScenesFixture, ARestartUnloadsTheOldCopyAndReportsOnlyTheNewOneLoaded) {
    engine.LoadSceneNow("Main");
    engine.LoadSceneNow("Level1", LoadSceneMode::Additive);
    // Kept only so its address can be compared later; it must not be dereferenced once the frame
    // has removed the old scene.
    Scene* oldCopy = Scenes::GetSceneByName("Level1");

    // Unload and load again by the same name in one frame, as a level restart does.
    EXPECT_TRUE(Scenes::UnloadAsync("Level1"));
    // From here two scenes of the same name are in play, one leaving and one still to be built.
    // Lookups by name must find neither until the new one is in.
    EXPECT_TRUE(Scenes::Load("Level1", LoadSceneMode::Additive));
    EXPECT_EQ(Scenes::GetSceneByName("Level1"), nullptr) << "a scene being unloaded is not found";
    EXPECT_FALSE(Scenes::IsLoaded("Level1"));
    EXPECT_FALSE(Scenes::UnloadAsync("Level1")) << "unloading by name never touches the pending load";

    // The new copy is built at the start of the next frame, the old one goes at its end.
    engine.RunFrame(1.0 / 60);
    Scene* newCopy = Scenes::GetSceneByName("Level1");
    ASSERT_NE(newCopy, nullptr);
    // Comparing addresses is sound because the new copy is built while the old one still exists,
    // so it can't have been given the same memory.
    EXPECT_NE(newCopy, oldCopy);
    EXPECT_EQ(builds["Level1"], 2);
    // Both copies write under the same name, so the count is what matters: 0 would mean the old
    // copy stayed, and 2 that the new one was taken down with it.
    EXPECT_EQ(std::count(journal.lines.begin(), journal.lines.end(), "Level1.OnDestroy"), 1);
}

TEST_F(ScenesFixture, UnloadOfANameThatIsNotLoadedDoesNothing) {
    engine.LoadSceneNow("Main");
    // Level2 is registered but not loaded, so the refusal depends on what is loaded and not on
    // whether the name is known.
    EXPECT_FALSE(Scenes::UnloadAsync("Level2"));
    engine.RunFrame(1.0 / 60);
    EXPECT_TRUE(Scenes::IsLoaded("Main"));
}

TEST_F(ScenesFixture, ObjectsMoveBetweenScenesAndGoWithTheirScene) {
    engine.LoadSceneNow("Main");
    engine.LoadSceneNow("Level1", LoadSceneMode::Additive);
    SceneObject* loose = SceneObject::Create("Loose");
    EXPECT_EQ(loose->GetScene()->Name(), "Main") << "new objects go to the active scene";
    // The object started in Main, so its removal along with Level1 proves that the move changed
    // which scene owns it.
    Scenes::MoveObjectToScene(loose, Scenes::GetSceneByName("Level1"));
    Ref<SceneObject> ref(loose);
    Scenes::UnloadAsync("Level1");
    engine.RunFrame(1.0 / 60);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(ObjectExists("MainRoot"));
}

TEST_F(ScenesFixture, FindFirstObjectOfTypeLooksAcrossLoadedScenesForActiveOnes) {
    engine.LoadSceneNow("Main");
    engine.LoadSceneNow("Level1", LoadSceneMode::Additive);
    // Main was loaded first and its recorder still exists, so a search that ignored the active
    // state could return that one instead of Level1's.
    for (SceneObject* root : Scenes::GetSceneByName("Main")->RootObjects()) root->SetActive(false);
    Recorder* found = SceneObject::FindFirstObjectOfType<Recorder>();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Owner().Name(), "Level1Root");
}

// A platform call with no engine running is a fault in the caller: it stops the program with a
// line that says so, instead of quietly making an engine of its own whose state outlives the call.
TEST(EngineCurrentDeathTest, APlatformCallWithNoEngineRunningStopsTheProgram) {
    // An engine left current by an earlier test would keep the calls below from failing, so the
    // test stops here if there is one.
    ASSERT_EQ(Engine::CurrentOrNull(), nullptr);
    // EXPECT_DEATH runs the call in a child process and matches its error output against the text,
    // so the test itself carries on after each stop.
    EXPECT_DEATH(Scenes::IsRegistered("Main"), "no engine is running");
    EXPECT_DEATH(SceneObject::Create("Orphan"), "no engine is running");
    {
        // The inner scope ends the engine before the last check, which needs its destructor to
        // have run.
        Engine engine;
        EXPECT_EQ(&Engine::Current(), &engine);
    }
    EXPECT_EQ(Engine::CurrentOrNull(), nullptr) << "the engine's end leaves none current";
}

}  // namespace
