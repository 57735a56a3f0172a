// Peak memory of the real program drawing offscreen (as --screenshot, tests and CI run it):
// 600 frames of the autopilot playing from the start menu, beside the same run headless, which
// draws nothing, so the difference is what drawing holds. Each run is a process of its own.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "program_run.h"

int main() {
    const int frames = 600;
    auto dir = std::filesystem::temp_directory_path() / ("convoy-bench-memory-" + std::to_string(::getpid()));
    auto run = [&](bool offscreen) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::vector<std::string> args = {"--frames", std::to_string(frames), "--autopilot", "--seed", "1",
                                         "--data-dir", dir.string()};
        if (!offscreen) args.insert(args.begin(), "--headless");
        std::vector<std::pair<std::string, std::string>> environment{{"SDL_AUDIODRIVER", "dummy"}};
        if (offscreen) environment.emplace_back("SDL_VIDEODRIVER", "offscreen");
        ProgramRun r = RunProgram(CONVOY_EXECUTABLE, args, environment);
        return r.ok ? r.peakMb : -1.0;
    };
    double headless = run(false);
    double offscreen = run(true);
    std::filesystem::remove_all(dir);
    if (headless < 0 || offscreen < 0) {
        std::fprintf(stderr, "bench_offscreen_memory: %s did not finish its %d frames\n", CONVOY_EXECUTABLE, frames);
        return 1;
    }
    std::printf("%d frames of autopilot play at 540x960: headless %.0f MB, offscreen window %.0f MB peak\n", frames,
                headless, offscreen);
    std::printf("RATIO offscreen_peak_mb %.0f goal <= 300\n", offscreen);
    return 0;
}
