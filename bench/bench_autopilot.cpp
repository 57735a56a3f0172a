// Headless autopilot play of Level1 to Level5 from the start menu on the simulated clock: how many
// simulated seconds a wall second plays, and the peak memory of the process.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <unistd.h>

#include "app/autopilot.h"
#include "content/content.h"
#include "backend/headless/headless_backend.h"
#include "engine/engine.h"
#include "platform/files.h"
#include "platform/log.h"

int main() {
    auto dir = std::filesystem::temp_directory_path() / ("convoy-bench-autopilot-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    DataFolder::SetPath(dir.string());
    Log::SetStderrLevel(LogLevel::Warning);

    double simulated = 0;
    double wall = 0;
    std::vector<AutopilotLevelResult> results;
    {
        EngineSettings settings;
        settings.seed = 1;
        Engine engine(settings);
        HeadlessBackend headless;  // as `convoy --headless` runs
        engine.SetPresenter(&headless);
        RegisterContent();
        Autopilot autopilot(5);
        engine.AddInputSource(&autopilot);
        const double frame = 1.0 / 60.0;
        auto start = std::chrono::steady_clock::now();
        engine.LoadSceneNow(StartSceneName());
        long long frames = 0;
        while (!engine.QuitRequested() && frames < 60LL * 60 * 10) {
            engine.RunFrame(frame);
            ++frames;
        }
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        simulated = static_cast<double>(frames) * frame;
        results = autopilot.Results();
        engine.RemoveInputSource(&autopilot);
        engine.SetPresenter(nullptr);
    }
    DataFolder::SetPath("");
    std::filesystem::remove_all(dir);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    double peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    for (const auto& r : results) std::cout << Autopilot::SummaryLine(r) << "\n";
    int won = 0;
    for (const auto& r : results) won += r.won ? 1 : 0;
    std::printf("levels ended %zu, won %d; simulated %.1f s in %.2f s of wall time\n", results.size(), won, simulated,
                wall);
    std::printf("RATIO autopilot_realtime %.1f goal >= 200\n", wall > 0 ? simulated / wall : 0.0);
    std::printf("RATIO autopilot_peak_mb %.1f goal <= 100\n", peakMb);
    return results.size() == 5 ? 0 : 1;
}
