// The level watcher tells the lines of scripted and replayed runs; for a run the autopilot
// drives it must tell exactly what the autopilot tells, or a replay would not end as its run did.
#include <gtest/gtest.h>

#include "autoplay/autopilot.h"
#include "autoplay/level_watcher.h"
#include "autoplay/steering.h"
#include "content/content.h"
#include "engine/engine.h"
#include "platform/scenes.h"
#include "storage/temp_data_folder.h"

namespace {

std::vector<std::string> Lines(const std::vector<AutopilotLevelResult>& results) {
    std::vector<std::string> lines;
    for (const AutopilotLevelResult& r : results) lines.push_back(Autopilot::SummaryLine(r));
    return lines;
}

TEST(LevelWatcher, TellsEveryLevelAsTheAutopilotDoes) {
    const std::pair<const char*, unsigned long long> cases[] = {{"oracle", 4}, {"casual", 2}};
    for (const auto& [profile, seed] : cases) {
        TempDataFolder folder;
        Engine engine(EngineSettings{seed});
        RegisterContent();
        LevelWatcher watcher;
        Autopilot autopilot(4, MakeSteeringPolicy(profile, seed));
        engine.AddInputSource(&watcher);
        engine.AddInputSource(&autopilot);
        engine.LoadSceneNow(StartSceneName());
        for (int i = 0; i < 60 * 60 * 6 && !engine.QuitRequested(); ++i) engine.RunFrame(1.0 / 60.0);
        ASSERT_TRUE(engine.QuitRequested()) << profile << ": four levels ended";
        EXPECT_EQ(Lines(watcher.Results()), Lines(autopilot.Results())) << profile;
        EXPECT_GT(watcher.LevelStartFrame(), 0) << profile;
        engine.RemoveInputSource(&autopilot);
        engine.RemoveInputSource(&watcher);
    }
}

// The debug key that knocks a part off the car, pressed every few frames for a while.
struct Knocker : InputSource {
    void Poll(long long frame, std::vector<InputEvent>& out) override {
        if (frame < 300 || frame > 1500 || frame % 5 != 0) return;
        out.push_back({InputEvent::Type::KeyDown, {0, 0}, Key::D});
        out.push_back({InputEvent::Type::KeyUp, {0, 0}, Key::D});
    }
};

// A level tried again under the knocks is lost within frames of its start, before the autopilot
// glances at it; the watcher tells that loss too, and everything the autopilot tells.
TEST(LevelWatcher, TellsALevelLostAtOnce) {
    TempDataFolder folder;
    Engine engine(EngineSettings{2});
    engine.SetDebugControls(true);
    RegisterContent();
    LevelWatcher watcher;
    Autopilot autopilot(3);
    Knocker knocker;
    engine.AddInputSource(&watcher);
    engine.AddInputSource(&autopilot);
    engine.AddInputSource(&knocker);
    engine.LoadSceneNow(StartSceneName());
    for (int i = 0; i < 60 * 60 * 3 && !engine.QuitRequested(); ++i) engine.RunFrame(1.0 / 60.0);
    std::vector<std::string> told = Lines(watcher.Results()), driven = Lines(autopilot.Results());
    ASSERT_FALSE(driven.empty());
    EXPECT_GT(told.size(), driven.size());
    size_t at = 0;
    for (const std::string& line : told) {
        if (at < driven.size() && line == driven[at]) ++at;
        EXPECT_NE(line.find(" lost "), std::string::npos) << line;
    }
    EXPECT_EQ(at, driven.size()) << "every line the autopilot tells, in order";
    engine.RemoveInputSource(&knocker);
    engine.RemoveInputSource(&autopilot);
    engine.RemoveInputSource(&watcher);
}

}  // namespace
