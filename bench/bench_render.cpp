// Frame cost of the window renderer on every screen a player meets, at the phone-portrait size
// and at twice it: the consent form over the start menu, the data settings, the question when
// all tracking stays off, the start menu, the win and fail menus over a level, and the level with
// the most to draw of all shipped ones (found by drawing the first frames of each). Levels run
// with the main scene's HUD canvas and banner, the autopilot steering, pickups' and knock-offs'
// effects, wheel trails, and the chain grown by the debug keys to eight trailing cars behind a
// complete main car. Offscreen on the software GL (llvmpipe, two threads), anti-aliasing on,
// against an empty frame (clear and swap) in the same run. Frames run as the window runs them;
// Level1 drawn one frame at a time is printed beside them.
//   bench_render [--frames N] [--screenshots DIR] [--no-antialias] [--level NAME]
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
#include <functional>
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
#include "flow/GameMonitor.h"
#include "platform/canvas.h"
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

// Taps an element by name at its centre, a press one frame and the release the next.
class Finger : public InputSource {
public:
    void Poll(long long, std::vector<InputEvent>& out) override {
        out.insert(out.end(), pending_.begin(), pending_.end());
        pending_.clear();
    }
    bool Tap(Engine& engine, const std::string& name) {
        SceneObject* target = nullptr;
        SceneObject::ForEachLoadedObject([&](SceneObject& o) {
            if (!target && o.Name() == name && o.ActiveInHierarchy() && !o.IsPendingRemoval()) target = &o;
        });
        RectTransform* rect = target ? RectTransform::Of(*target) : nullptr;
        if (!rect) {
            std::fprintf(stderr, "bench_render: no %s to tap\n", name.c_str());
            return false;
        }
        const Vec2 at = rect->ScreenRect().Center();
        pending_.push_back({InputEvent::Type::PointerDown, at});
        engine.RunFrames(1);
        pending_.push_back({InputEvent::Type::PointerUp, at});
        engine.RunFrames(1);
        return true;
    }

private:
    std::vector<InputEvent> pending_;
};

struct Measured {
    std::string name;
    Result result;
};

struct Options {
    int frames = 600;        // Level1's frames at the phone size; the other screens take a fifth
    std::string shots;       // a folder for a picture of every screen measured
    bool antialias = true;
    std::string level;       // the heavy level to measure instead of looking for it
};

class Bench {
public:
    Bench(SdlBackend& window, const Options& options, int width, int height)
        : window_(window), options_(options), size_(std::to_string(width) + "x" + std::to_string(height)) {}

    Result Shot(Engine& engine, const std::string& name, int frames, bool cars) {
        Result r = Measure(window_, engine, frames, cars, false);
        if (!options_.shots.empty()) {
            std::string error;
            window_.SetCaptureFrames(true);
            engine.RunFrame(1.0 / 60.0);
            window_.SetCaptureFrames(false);
            std::filesystem::create_directories(options_.shots);
            if (!window_.SavePng(Files::Join(options_.shots, name + "-" + size_ + ".png"), error)) {
                std::fprintf(stderr, "bench_render: %s\n", error.c_str());
            }
        }
        return r;
    }

    Result Empty() {
        Engine engine;
        engine.SetPresenter(&window_);
        Scenes::Register("Empty", [](Scene&) {});
        engine.LoadSceneNow("Empty");
        engine.RunFrames(5);
        Result r = Measure(window_, engine, options_.frames / 5, false, false);
        engine.SetPresenter(nullptr);
        return r;
    }

    // The player's first visit: the consent form, the data settings behind its second button, the
    // question when all was left off, the start menu once answered, then a level won and the next one lost.
    bool Menus(std::vector<Measured>& out) {
        EngineSettings settings;
        settings.seed = 1;
        Engine engine(settings);
        engine.SetPresenter(&window_);
        StartGame();
        Finger finger;
        engine.AddInputSource(&finger);
        const int frames = std::max(1, options_.frames / 5);
        engine.LoadSceneNow(StartSceneName());
        engine.RunSeconds(1.0);
        // Each screen, then the button that leads on and how long what it opens takes to settle.
        struct Step {
            const char* name;
            const char* shot;
            const char* next;
            double settle;
        };
        const Step steps[] = {
            {"consent form", "consent", "ChooseButton", 0.5},
            {"data settings", "data-settings", "DoneButton", 0.5},
            {"tracking-off question", "tracking-off", "KeepButton", 0.5},  // asked as nothing was switched on
            {"start menu", "start-menu", "PlayButton", 1.0},
        };
        bool ok = true;
        for (const Step& step : steps) {
            out.push_back({step.name, Shot(engine, step.shot, frames, false)});
            ok = finger.Tap(engine, step.next);
            if (!ok) break;
            engine.RunSeconds(step.settle);
        }
        // The level's end, won or lost, as its referee calls it.
        auto ending = [&](bool won) {
            if (!ok || !GameMonitor::Instance()) return;
            won ? GameMonitor::Instance()->Win() : GameMonitor::Instance()->Fail();
            engine.RunSeconds(1.0);
            out.push_back({won ? "win menu" : "fail menu", Shot(engine, won ? "win-menu" : "fail-menu", frames, false)});
        };
        ending(true);
        ok = ok && finger.Tap(engine, "NextLevelButton");
        engine.RunSeconds(1.0);
        ending(false);
        engine.RemoveInputSource(&finger);
        engine.SetPresenter(nullptr);
        if (out.size() != 6) std::fprintf(stderr, "bench_render: the menus were not all reached\n");
        return ok && out.size() == 6;
    }

    // The shipped level with the most draws in its first frames, then the most things drawn.
    std::string HeaviestLevel() {
        if (!options_.level.empty()) return options_.level;
        std::string best;
        int bestDraws = -1, bestItems = -1;
        for (const std::string& name : LevelSceneNames()) {
            Engine engine;
            engine.SetPresenter(&window_);
            StartGame();
            engine.LoadSceneNow(SceneToStartIn(name));
            engine.RunFrames(3);
            const int draws = window_.LastDrawCalls(), items = window_.Scene().DrawnItems();
            if (draws > bestDraws || (draws == bestDraws && items > bestItems)) {
                best = name;
                bestDraws = draws;
                bestItems = items;
            }
            engine.SetPresenter(nullptr);
        }
        std::printf("heaviest level: %s, %d draw calls and %d things drawn on its first frames\n", best.c_str(),
                    bestDraws, bestItems);
        return best;
    }

    // A level as a player gets it, the autopilot driving and the chain grown; `serial` also
    // times it drawn frame by frame.
    bool Level(const std::string& name, int frames, Measured& out, Result* serial) {
        EngineSettings settings;
        settings.seed = 1;
        Engine engine(settings);
        engine.SetDebugControls(true);  // the chain grows by the developer's keys
        engine.SetPresenter(&window_);
        StartGame();
        Autopilot autopilot;
        ChainGrower grower;
        engine.AddInputSource(&autopilot);
        engine.AddInputSource(&grower);
        engine.LoadSceneNow(SceneToStartIn(name));
        int warmup = 0;
        while (!grower.Grown() && warmup < 60 * 30) {
            engine.RunFrame(1.0 / 60.0);
            ++warmup;
        }
        std::string scene;
        if (CarCompositor* car = FindMainCar(); car && car->Owner().GetScene()) scene = car->Owner().GetScene()->Name();
        engine.RemoveInputSource(&grower);
        engine.RunFrames(10);  // the last parts have popped in
        out.name = scene;
        out.result = Shot(engine, scene, frames, true);
        if (serial) *serial = Measure(window_, engine, 120, true, true);
        engine.RemoveInputSource(&autopilot);
        engine.SetPresenter(nullptr);
        if (out.result.mostCars < kTrailingCars) {
            std::fprintf(stderr, "bench_render: %s: the chain never reached %d trailing cars\n", name.c_str(),
                         kTrailingCars);
            return false;
        }
        return true;
    }

private:
    // The game's scenes and services, for the engine just made.
    static void StartGame() {
        RegisterContent();
        StartPublisherServices();
    }

    SdlBackend& window_;
    const Options& options_;
    std::string size_;
};

void PrintScreen(const std::string& size, const Measured& m) {
    std::printf("%s %s: median %.3f ms, p95 %.3f ms, %.1f draw calls, %.3f ms processor time\n", size.c_str(),
                m.name.c_str(), m.result.median, m.result.p95, m.result.drawCalls, m.result.cpuPerFrame);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) options.frames = std::max(5, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--screenshots") && i + 1 < argc) options.shots = argv[++i];
        else if (!std::strcmp(argv[i], "--no-antialias")) options.antialias = false;
        else if (!std::strcmp(argv[i], "--level") && i + 1 < argc) options.level = argv[++i];
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LP_NUM_THREADS", "2", 0);
    Log::SetStderrLevel(LogLevel::Error);
    auto dir = std::filesystem::temp_directory_path() / ("convoy-bench-render-" + std::to_string(::getpid()));

    struct Size {
        int width, height;
    };
    double screenMax = 0, level1080 = 0;
    Result level1, serial;
    std::string heaviest;
    bool ok = true;
    for (const Size size : {Size{540, 960}, Size{1080, 1920}}) {
        // A fresh data folder a size: each run meets the consent form.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        DataFolder::SetPath(dir.string());
        WindowOptions windowOptions;
        windowOptions.width = size.width;
        windowOptions.height = size.height;
        windowOptions.antialias = options.antialias;
        std::string error;
        auto window = SdlBackend::Open(windowOptions, error);
        if (!window) {
            std::fprintf(stderr, "bench_render: %s\n", error.c_str());
            return 1;
        }
        const bool phone = size.width == 540;
        const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
        if (phone) {
            std::printf("renderer: %s, %s; anti-aliasing %s\n",
                        reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                        reinterpret_cast<const char*>(glGetString(GL_VERSION)), window->Antialiased() ? "on" : "off");
        }
        Bench bench(*window, options, size.width, size.height);
        const Result empty = bench.Empty();
        std::printf("%s empty frame: median %.3f ms, p95 %.3f ms, %.1f draw calls, %.3f ms processor time\n",
                    name.c_str(), empty.median, empty.p95, empty.drawCalls, empty.cpuPerFrame);
        std::vector<Measured> screens;
        ok = bench.Menus(screens) && ok;
        if (heaviest.empty()) heaviest = bench.HeaviestLevel();
        Measured heavy;
        ok = bench.Level(heaviest, options.frames / 2, heavy, nullptr) && ok;
        screens.push_back(heavy);
        for (const Measured& m : screens) {
            PrintScreen(name, m);
            if (phone) screenMax = std::max(screenMax, m.result.median);
        }
        if (phone) {
            Measured first;
            ok = bench.Level("Level1", options.frames, first, &serial) && ok;
            level1 = first.result;
            std::printf("%s %s with HUD, effects, trails and %d to %d trailing cars: median %.3f ms, p95 %.3f ms, "
                        "%.1f draw calls, %.3f ms processor time\n",
                        name.c_str(), first.name.c_str(), level1.fewestCars, level1.mostCars, level1.median,
                        level1.p95, level1.drawCalls, level1.cpuPerFrame);
            std::printf("the same level drawn frame by frame, the game's work and the drawing one after the other: "
                        "median %.3f ms, p95 %.3f ms\n",
                        serial.median, serial.p95);
        } else {
            level1080 = heavy.result.median;
        }
        DataFolder::SetPath("");
    }
    std::filesystem::remove_all(dir);
    if (!ok) return 1;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory %.0f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    std::printf("RATIO render_level_median_ms %.3f goal <= 16.6\n", level1.median);
    std::printf("RATIO render_level_p95_ms %.3f goal <= 25\n", level1.p95);
    std::printf("RATIO render_level_draw_calls %.1f goal <= 60\n", level1.drawCalls);
    std::printf("RATIO render_screen_max_ms %.3f goal <= 16.6\n", screenMax);
    std::printf("RATIO render_level_1080_median_ms %.3f goal <= 33\n", level1080);
    return 0;
}
