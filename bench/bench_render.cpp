// Frame cost of the window renderer on a level-sized scene, offscreen on the software GL
// (llvmpipe, two threads) at the phone-portrait size, against an empty frame (clear and swap).
//   bench_render [--frames N] [--screenshot FILE.png]
#include <GLES3/gl3.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "backend/sdl/sdl_backend.h"
#include "engine/engine.h"
#include "render_scene.h"

namespace {

struct Result {
    double median = 0, p95 = 0;
    double drawCalls = 0;
    double cpuPerFrame = 0;  // ms of processor time over all threads, GL's rasteriser threads included
};

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

Result Measure(SdlBackend& window, Engine& engine, int frames) {
    std::vector<double> times;
    times.reserve(static_cast<size_t>(frames));
    long long draws = 0;
    engine.RunFrames(5);  // meshes uploaded, shaders warm
    glFinish();
    double cpuStart = ProcessCpuMs();
    for (int i = 0; i < frames; ++i) {
        auto start = std::chrono::steady_clock::now();
        engine.RunFrame(1.0 / 60.0);
        glFinish();  // count the drawing, not just the queueing of it
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        draws += window.LastDrawCalls();
    }
    double cpu = ProcessCpuMs() - cpuStart;
    std::sort(times.begin(), times.end());
    Result r;
    r.cpuPerFrame = cpu / frames;
    r.median = times[times.size() / 2];
    r.p95 = times[std::min(times.size() - 1, static_cast<size_t>(times.size() * 0.95))];
    r.drawCalls = double(draws) / frames;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 600;
    std::string screenshot;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) frames = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--screenshot") && i + 1 < argc) screenshot = argv[++i];
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LP_NUM_THREADS", "2", 0);
    WindowOptions options;
    options.width = 540;
    options.height = 960;
    std::string error;
    auto window = SdlBackend::Open(options, error);
    if (!window) {
        std::fprintf(stderr, "bench_render: %s\n", error.c_str());
        return 1;
    }
    std::printf("renderer: %s, %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                reinterpret_cast<const char*>(glGetString(GL_VERSION)));

    Result empty, level;
    {
        Engine engine;
        engine.SetPresenter(window.get());
        Scenes::Register("Empty", [](Scene&) {});
        engine.LoadSceneNow("Empty");
        empty = Measure(*window, engine, frames);
        engine.SetPresenter(nullptr);
    }
    {
        Engine engine;
        engine.SetPresenter(window.get());
        Scenes::Register("Level", [](Scene& scene) { bench_scene::Build(scene); });
        engine.LoadSceneNow("Level");
        window->SetCaptureFrames(!screenshot.empty());
        level = Measure(*window, engine, frames);
        if (!screenshot.empty()) {
            if (!window->SavePng(screenshot, error)) std::fprintf(stderr, "bench_render: %s\n", error.c_str());
        }
        window->SetCaptureFrames(false);
        engine.SetPresenter(nullptr);
    }
    std::printf("%d frames at 540x960\n", frames);
    // Wall time is what a player sees; processor time shows how much of it a busy machine took away.
    std::printf("empty frame: median %.3f ms, p95 %.3f ms, %.1f draw calls, %.3f ms processor time\n", empty.median,
                empty.p95, empty.drawCalls, empty.cpuPerFrame);
    std::printf("level frame (8 cars, 60 road parts, 40 obstacles): median %.3f ms, p95 %.3f ms, %.1f draw calls, "
                "%.3f ms processor time\n",
                level.median, level.p95, level.drawCalls, level.cpuPerFrame);
    std::printf("RATIO render_median_ms %.3f goal <= 16.6\n", level.median);
    std::printf("RATIO render_draw_calls %.1f goal <= 100\n", level.drawCalls);
    return 0;
}
