#include "levellab/rated_play.h"

#include <cstdio>
#include <memory>

#include "autoplay/autopilot.h"
#include "backend/headless/headless_backend.h"
#include "content/content.h"
#include "content/level_scene.h"
#include "engine/engine.h"
#include "platform/files.h"
#include "platform/scenes.h"
#include "replay/run_recording.h"
#include "storage/PlayerPrefsWrapper.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr const char* kLeadInScene = "RatingLeadIn";
// The rated level is played as the first level, which the main scene loads without asking the
// level chooser: the scene the player gets is the file's own.
constexpr const char* kRatedScene = "Level1";

// A player reaches a level after menus and earlier levels, at any game time; swinging obstacles
// swing on game time, so each seed starts the level somewhere else in a swing (up to 6.3 s).
int LeadInFrames(unsigned long long seed) { return static_cast<int>((seed * 2654435761ull) % 378ull); }

RatedPlay Play(const LevelDescription& level, const std::string& profile, unsigned long long seed,
               const std::string& dataFolder, long long frameLimit, const LossFile* loss = nullptr);

}  // namespace

RatedPlay PlayRatedLevel(const LevelDescription& level, const std::string& profile, unsigned long long seed,
                         const std::string& dataFolder, const LossFile* loss) {
    return Play(level, profile, seed, dataFolder, -1, loss);
}

void WarmUpRatedPlays(const LevelDescription& level, const std::string& profile, const std::string& dataFolder) {
    Play(level, profile, 1, dataFolder, 30);
}

namespace {

RatedPlay Play(const LevelDescription& level, const std::string& profile, unsigned long long seed,
               const std::string& dataFolder, long long frameLimit, const LossFile* loss) {
    RatedPlay play;
    DataFolder::SetPath(dataFolder);
    {
        EngineSettings settings;
        settings.seed = seed;
        Engine engine(settings);
        HeadlessBackend backend;
        engine.SetPresenter(&backend);
        RegisterContent();
        Scenes::Register(kLeadInScene, [](Scene&) {});
        Scenes::Register(kRatedScene, [level](Scene& scene) { BuildLevelScene(scene, level); });
        PlayerPrefsWrapper::SetLevel(1);
        PlayerPrefsWrapper::SetMaxLevelReached(1);
        PlayerPrefsWrapper::SetDiamonds(0);

        Autopilot autopilot(1, MakeSteeringPolicy(profile, seed));
        autopilot.SetEndAtFinish(true);
        engine.AddInputSource(&autopilot);
        // The play as --replay sets it up again: the lead-in, then the main scene with this level.
        std::unique_ptr<LossRecording> recording;
        if (loss) {
            RunStart start = CaptureRunStart(seed, "Main");
            start.services = false;
            start.leadInScene = kLeadInScene;
            start.leadInFrames = LeadInFrames(seed);
            start.levelScenes = {{kRatedScene, loss->levelText}};
            recording = std::make_unique<LossRecording>(engine, std::move(start), loss->path);
        }
        engine.LoadSceneNow(kLeadInScene);
        for (int i = LeadInFrames(seed); i > 0; --i) engine.RunFrame(kFrame);
        engine.LoadSceneNow("Main");
        // Far more than the drive takes: a car that never reaches its end is stuck.
        long long cap = frameLimit >= 0 ? frameLimit : static_cast<long long>((level.finishZ / 10.0f + 30.0f) / kFrame);
        for (long long f = 0; f < cap && autopilot.Results().empty(); ++f) engine.RunFrame(kFrame);
        if (!autopilot.Results().empty()) {
            const AutopilotLevelResult& r = autopilot.Results().front();
            play.finished = true;
            play.won = r.won;
            play.seconds = r.seconds;
            play.diamonds = r.diamonds;
            play.gemsTaken = r.gemsTaken;
            play.gemsPlaced = r.gemsPlaced;
            play.parts = r.parts;
            play.knockOffs = r.knockOffs;
            play.endZ = r.endZ;
        }
        std::string error;
        if (recording && !recording->Finish(error)) {
            std::fprintf(stderr, "convoy: --record-losses: %s\n", error.c_str());
            play.lossUnwritten = true;
        }
        recording.reset();
        engine.RemoveInputSource(&autopilot);
        engine.SetPresenter(nullptr);
    }
    DataFolder::SetPath("");
    return play;
}

}  // namespace
