// How a frame's cost grows with what the game holds: a chain of 0, 10, 40 and 80 trailing cars
// behind the driving car, and Level20 as shipped against the same road laid two and five times
// over (the car at the start, so nearly all of a longer road lies far ahead). Each figure is the
// median processor time of a frame while the car drives, on the simulated clock.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "assembly/CarCompositor.h"
#include "assembly/NextCarCompositor.h"
#include "backend/headless/headless_backend.h"
#include "bench_support.h"
#include "stretched_level.h"
#include "content/content.h"
#include "content/level_file.h"
#include "content/level_scene.h"
#include "engine/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/scenes.h"

namespace {

double ThreadMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double MedianFrameMicros(Engine& engine, int frames) {
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
        double start = ThreadMicros();
        engine.RunFrame(1.0 / 60.0);
        times.push_back(ThreadMicros() - start);
    }
    return Median(times);
}

int CountObjects() {
    int n = 0;
    SceneObject::ForEachLoadedObject([&](SceneObject&) { ++n; });
    return n;
}

int TrailingCars() {
    int n = 0;
    SceneObject::ForEachLoadedObject([&](SceneObject& o) {
        if (o.GetComponent<NextCarCompositor>() && !o.IsPendingRemoval()) ++n;
    });
    return n;
}

// A fresh engine with the game's content in a scratch data folder.
struct Game {
    std::filesystem::path dir;
    std::unique_ptr<Engine> engine;
    HeadlessBackend headless;
    explicit Game(const std::filesystem::path& base) : dir(base) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        DataFolder::SetPath(dir.string());
        EngineSettings settings;
        settings.seed = 1;
        engine = std::make_unique<Engine>(settings);
        engine->SetPresenter(&headless);
        RegisterContent();
    }
    ~Game() {
        engine->SetPresenter(nullptr);
        engine.reset();
        DataFolder::SetPath("");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // The level as the only scene: nothing ends the game while the car drives on.
    void Load(const LevelDescription& level) {
        auto kept = std::make_shared<LevelDescription>(level);
        Scenes::Register(level.name, [kept](Scene& scene) { BuildLevelScene(scene, *kept); });
        engine->LoadSceneNow(level.name);
        engine->RunFrames(2);
    }
};

// A long road with nothing on it to knock parts off.
LevelDescription OpenRoad() {
    LevelDescription level;
    level.name = "OpenRoad";
    level.trackLength = 4000;
    level.finishZ = 4000;
    return level;
}

}  // namespace

int main() {
    Log::SetStderrLevel(LogLevel::Error);
    const auto base = std::filesystem::temp_directory_path() / ("convoy-bench-scaling-" + std::to_string(::getpid()));
    constexpr int kFrames = 240;

    std::printf("chain of trailing cars behind the driving car, on an open road:\n");
    double chainZero = 0;
    for (int cars : {0, 10, 40, 80}) {
        Game game(base);
        game.Load(OpenRoad());
        CarCompositor* car = SceneObject::FindFirstObjectOfType<CarCompositor>();
        if (!car) {
            std::fprintf(stderr, "bench_scaling: the open road has no car\n");
            return 1;
        }
        // Parts as pickups give them: the car fills, then each trailing car in turn.
        for (int i = 0; i < 20000 && TrailingCars() < cars; ++i) {
            car->EnablePart();
            game.engine->RunFrame(1.0 / 60.0);
        }
        game.engine->RunFrames(60);  // the chain settles behind the car
        double frame = MedianFrameMicros(*game.engine, kFrames);
        if (cars == 0) {
            chainZero = frame;
            std::printf("  %2d cars: %7.1f us a frame\n", TrailingCars(), frame);
        } else {
            std::printf("  %2d cars: %7.1f us a frame, %5.2f us a car\n", TrailingCars(), frame,
                        (frame - chainZero) / static_cast<double>(cars));
        }
    }

    LevelDescription level20;
    std::string error;
    if (!LoadLevelFile(Files::Join(DefaultLevelsFolder(), "Level20.json"), level20, error)) {
        std::fprintf(stderr, "bench_scaling: %s\n", error.c_str());
        return 1;
    }
    std::printf("Level20 and the same road laid longer, the car at its start:\n");
    double shortFrame = 0;
    int shortObjects = 0;
    for (int times : {1, 2, 5}) {
        Game game(base);
        game.Load(times == 1 ? level20 : Stretched(level20, times));
        game.engine->RunFrames(30);
        int objects = CountObjects();
        double frame = MedianFrameMicros(*game.engine, kFrames);
        if (times == 1) {
            shortFrame = frame;
            shortObjects = objects;
            std::printf("  x1: %7.1f us a frame, %5d objects\n", frame, objects);
        } else {
            std::printf("  x%d: %7.1f us a frame, %5d objects, %5.3f us an object added\n", times, frame, objects,
                        (frame - shortFrame) / static_cast<double>(objects - shortObjects));
        }
    }
    return 0;
}
