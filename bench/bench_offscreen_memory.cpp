// Peak memory of the real program drawing offscreen (as --screenshot, tests and CI run it):
// 600 frames of the autopilot playing from the start menu, beside the same run headless, which
// draws nothing, so the difference is what drawing holds. Each run is a process of its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Runs convoy with `args` and returns its peak resident memory in MB, or a negative value.
double PeakMegabytes(const std::vector<std::string>& args, bool offscreen) {
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (offscreen) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::vector<char*> argv;
        std::string program = CONVOY_EXECUTABLE;
        argv.push_back(program.data());
        std::vector<std::string> copies = args;
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main() {
    const int frames = 600;
    auto dir = std::filesystem::temp_directory_path() / ("convoy-bench-memory-" + std::to_string(::getpid()));
    auto run = [&](bool offscreen) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::vector<std::string> args = {"--frames", std::to_string(frames), "--autopilot", "--seed", "1",
                                         "--data-dir", dir.string()};
        if (!offscreen) args.insert(args.begin(), "--headless");
        return PeakMegabytes(args, offscreen);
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
