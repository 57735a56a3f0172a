// How often a 60 Hz display would show the same picture twice while the car drives: the first
// shipped level played by the autopilot from the start menu, each frame's picture built as the
// window builds it. Drawn between physics steps against drawn where the last step left things
// (the 50 Hz steps then repeat one frame in six), in the same run of the real game.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "assembly/CarCompositor.h"
#include "autoplay/autopilot.h"
#include "backend/headless/headless_backend.h"
#include "content/content.h"
#include "content/publisher_services.h"
#include "engine/engine.h"
#include "engine/rendering/render_world.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/scenes.h"

namespace {

struct Share {
    long long frames = 0, repeated = 0;
    double Value() const { return frames ? static_cast<double>(repeated) / static_cast<double>(frames) : 1.0; }
};

// Frames from the car's first step to the level's end or twenty seconds of driving.
Share PlayFirstLevel(bool drawBetweenSteps) {
    auto dir = std::filesystem::temp_directory_path() / ("convoy-bench-smooth-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    DataFolder::SetPath(dir.string());
    Share share;
    {
        EngineSettings settings;
        settings.seed = 1;
        Engine engine(settings);
        HeadlessBackend frames(540, 960, 1.0 / 60.0, HeadlessFrames::Extract);
        engine.SetPresenter(&frames);
        engine.System<RenderWorld>().drawBetweenSteps = drawBetweenSteps;
        RegisterContent();
        StartPublisherServices();
        Autopilot autopilot(1, MakeSteeringPolicy("oracle", 1));
        engine.AddInputSource(&autopilot);
        engine.LoadSceneNow(StartSceneName());
        for (int frame = 0; frame < 60 * 60 && autopilot.Results().empty(); ++frame) {
            const long long before = RenderStats::LastFrame().repeatedFrames;
            engine.RunFrame(1.0 / 60.0);
            CarCompositor* car = FindMainCar();
            if (!car || !car->HasStarted() || share.frames >= 60 * 20) continue;
            ++share.frames;
            share.repeated += RenderStats::LastFrame().repeatedFrames - before;
        }
        engine.RemoveInputSource(&autopilot);
        engine.SetPresenter(nullptr);
    }
    DataFolder::SetPath("");
    std::filesystem::remove_all(dir);
    return share;
}

}  // namespace

int main() {
    Log::SetStderrLevel(LogLevel::Error);
    Share between = PlayFirstLevel(true);
    Share atSteps = PlayFirstLevel(false);
    std::printf("Level1 at 60 Hz, %lld frames driving: drawn between steps %lld repeated, at the steps %lld repeated\n",
                between.frames, between.repeated, atSteps.repeated);
    std::printf("RATIO repeated_frames_share %.4f goal <= 0.01\n", between.Value());
    return 0;
}
