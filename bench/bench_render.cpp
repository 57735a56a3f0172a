// Frame cost of the window renderer on the frame a player gets: Level1 from assets/levels with
// the main scene's HUD canvas and banner, the autopilot steering, pickups' and knock-offs'
// effects, wheel trails, and the chain grown by the debug keys to eight trailing cars behind a
// complete main car. Offscreen on the software GL (llvmpipe, two threads) at the phone-portrait
// size, anti-aliasing on, against an empty frame (clear and swap) in the same run. Frames run as
// the window runs them; the same level drawn one frame at a time is printed beside them.
//   bench_render [--frames N] [--screenshot FILE.png] [--no-antialias]
#include <GLES3/gl3.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "assembly/CarCompositor.h"
#include "assembly/CarDecompositor.h"
#include "assembly/NextCarCompositor.h"
#include "autoplay/autopilot.h"
#include "backend/sdl/sdl_backend.h"
#include "content/content.h"
#include "content/publisher_services.h"
#include "engine/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/scenes.h"

namespace {

constexpr int kTrailingCars = 8;

struct Result {
    double median = 0, p95 = 0;
    double drawCalls = 0;
    double cpuPerFrame = 0;  // ms of processor time over all threads, GL's rasteriser threads included
    int fewestCars = 0, mostCars = 0;
};

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int TrailingCars() {
    int cars = 0;
    SceneObject::ForEachLoadedObject([&](SceneObject& o) {
        if (o.ActiveInHierarchy() && !o.IsPendingRemoval() && o.GetComponent<NextCarCompositor>()) ++cars;
    });
    return cars;
}

// Presses the debug keys a frame apart, as a person would: K until the main car is complete,
// then L until the chain holds its trailing cars, each one complete.
class ChainGrower : public InputSource {
public:
    void Poll(long long, std::vector<InputEvent>& out) override {
        if (pending_ != Key::Unknown) {
            out.push_back({InputEvent::Type::KeyUp, Vec2(0), pending_});
            pending_ = Key::Unknown;
            return;
        }
        if (!wanted_ || !car_) return;
        out.push_back({InputEvent::Type::KeyDown, Vec2(0), wanted_ == 1 ? Key::K : Key::L});
        pending_ = wanted_ == 1 ? Key::K : Key::L;
    }
    // Decides the next key from the scene, outside the measured frames.
    bool Grown() {
        CarCompositor* car = FindMainCar();
        car_ = car;
        wanted_ = 0;
        if (!car || !car->HasStarted() || !car->Decompositor()) return false;
        int mainParts = static_cast<int>(car->CarParts().size());
        int chainParts = static_cast<int>(car->Decompositor()->AllOpennedPartsFromAllCar().size()) - mainParts;
        if (car->Index() < mainParts) {
            wanted_ = 1;
        } else if (TrailingCars() < kTrailingCars || chainParts < kTrailingCars * kPartsPerTrailingCar) {
            wanted_ = 2;
        }
        return wanted_ == 0;
    }

private:
    static constexpr int kPartsPerTrailingCar = 4;
    Key pending_ = Key::Unknown;
    int wanted_ = 0;  // 1: K, 2: L
    bool car_ = false;
};

// Frames as the window runs them: each present waits until the frame before it is drawn, so the
// software rasteriser draws one frame while the game works out the next. A frame's time is from
// the start of its work to the start of the next one's; `serial` times each frame drawn to the
// end on its own instead (the work and the drawing one after the other), for comparison.
Result Measure(SdlBackend& window, Engine& engine, int frames, bool countCars, bool serial) {
    std::vector<double> times;
    times.reserve(static_cast<size_t>(frames));
    long long draws = 0;
    Result r;
    r.fewestCars = 1 << 30;
    glFinish();
    double cpuStart = ProcessCpuMs();
    for (int i = 0; i < frames; ++i) {
        auto start = std::chrono::steady_clock::now();
        engine.RunFrame(1.0 / 60.0);
        if (serial || i + 1 == frames) glFinish();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        draws += window.LastDrawCalls();
        if (countCars && i % 30 == 0) {
            int cars = TrailingCars();
            r.fewestCars = std::min(r.fewestCars, cars);
            r.mostCars = std::max(r.mostCars, cars);
        }
    }
    double cpu = ProcessCpuMs() - cpuStart;
    std::sort(times.begin(), times.end());
    r.cpuPerFrame = cpu / frames;
    r.median = times[times.size() / 2];
    r.p95 = times[std::min(times.size() - 1, static_cast<size_t>(times.size() * 0.95))];
    r.drawCalls = double(draws) / frames;
    if (!countCars) r.fewestCars = 0;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 600;
    std::string screenshot;
    bool antialias = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) frames = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--screenshot") && i + 1 < argc) screenshot = argv[++i];
        else if (!std::strcmp(argv[i], "--no-antialias")) antialias = false;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LP_NUM_THREADS", "2", 0);
    Log::SetStderrLevel(LogLevel::Error);
    auto dir = std::filesystem::temp_directory_path() / ("convoy-bench-render-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    DataFolder::SetPath(dir.string());

    WindowOptions options;
    options.width = 540;
    options.height = 960;
    options.antialias = antialias;
    std::string error;
    auto window = SdlBackend::Open(options, error);
    if (!window) {
        std::fprintf(stderr, "bench_render: %s\n", error.c_str());
        return 1;
    }
    std::printf("renderer: %s, %s; anti-aliasing %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                reinterpret_cast<const char*>(glGetString(GL_VERSION)), window->Antialiased() ? "on" : "off");

    Result empty, level;
    {
        Engine engine;
        engine.SetPresenter(window.get());
        Scenes::Register("Empty", [](Scene&) {});
        engine.LoadSceneNow("Empty");
        engine.RunFrames(5);
        empty = Measure(*window, engine, frames, false, false);
        engine.SetPresenter(nullptr);
    }
    std::string scene;
    Result serial;
    {
        EngineSettings settings;
        settings.seed = 1;
        Engine engine(settings);
        engine.SetDebugControls(true);  // the chain grows by the developer's keys
        engine.SetPresenter(window.get());
        RegisterContent();
        StartPublisherServices();
        Autopilot autopilot;
        ChainGrower grower;
        engine.AddInputSource(&autopilot);
        engine.AddInputSource(&grower);
        engine.LoadSceneNow(StartSceneName());
        // Through the consent form and the start menu into the level, then the chain grows.
        int warmup = 0;
        while (!grower.Grown() && warmup < 60 * 30) {
            engine.RunFrame(1.0 / 60.0);
            ++warmup;
        }
        if (CarCompositor* car = FindMainCar(); car && car->Owner().GetScene()) scene = car->Owner().GetScene()->Name();
        engine.RemoveInputSource(&grower);
        engine.RunFrames(10);  // the last parts have popped in
        level = Measure(*window, engine, frames, true, false);
        serial = Measure(*window, engine, 120, true, true);
        if (!screenshot.empty()) {
            window->SetCaptureFrames(true);
            engine.RunFrame(1.0 / 60.0);
            if (!window->SavePng(screenshot, error)) std::fprintf(stderr, "bench_render: %s\n", error.c_str());
            window->SetCaptureFrames(false);
        }
        engine.RemoveInputSource(&autopilot);
        engine.SetPresenter(nullptr);
    }
    DataFolder::SetPath("");
    std::filesystem::remove_all(dir);
    if (level.mostCars < kTrailingCars) {
        std::fprintf(stderr, "bench_render: the chain never reached %d trailing cars\n", kTrailingCars);
        return 1;
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%d frames at 540x960\n", frames);
    // Wall time is what a player sees; processor time shows how much of it a busy machine took away.
    std::printf("empty frame: median %.3f ms, p95 %.3f ms, %.1f draw calls, %.3f ms processor time\n", empty.median,
                empty.p95, empty.drawCalls, empty.cpuPerFrame);
    std::printf("%s with HUD, effects, trails and %d to %d trailing cars: median %.3f ms, p95 %.3f ms, %.1f draw "
                "calls, %.3f ms processor time; peak memory %.0f MB\n",
                scene.c_str(), level.fewestCars, level.mostCars, level.median, level.p95, level.drawCalls,
                level.cpuPerFrame, static_cast<double>(usage.ru_maxrss) / 1024.0);
    std::printf("the same level drawn frame by frame, the game's work and the drawing one after the other: median "
                "%.3f ms, p95 %.3f ms\n",
                serial.median, serial.p95);
    std::printf("RATIO render_level_median_ms %.3f goal <= 16.6\n", level.median);
    std::printf("RATIO render_level_p95_ms %.3f goal <= 25\n", level.p95);
    std::printf("RATIO render_level_draw_calls %.1f goal <= 60\n", level.drawCalls);
    return 0;
}
