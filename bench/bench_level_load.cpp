// The frame a level is loaded in: Level20 as shipped, and the same road laid two and five times
// over, built additively next to the game's main scene as the scene manager builds them.
// The ratio is the median of many loads of Level20, in milliseconds of that frame.
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "stretched_level.h"
#include "backend/headless/headless_backend.h"
#include "content/content.h"
#include "content/level_file.h"
#include "content/level_scene.h"
#include "engine/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/scenes.h"

namespace {

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}


struct LoadCost {
    double wallMs = 0, cpuMs = 0;
};

// Loads the scene additively, times the frame that builds it, plays a few frames and unloads it.
LoadCost LoadOnce(Engine& engine, const std::string& name) {
    Scenes::Load(name, LoadSceneMode::Additive);
    double cpu = ThreadCpuMs();
    auto start = std::chrono::steady_clock::now();
    engine.RunFrame(1.0 / 60.0);
    LoadCost cost{std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                  ThreadCpuMs() - cpu};
    engine.RunFrames(3);
    Scenes::UnloadAsync(name);
    engine.RunFrames(2);
    return cost;
}

}  // namespace

int main() {
    auto dir = std::filesystem::temp_directory_path() / ("convoy-bench-level-load-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    DataFolder::SetPath(dir.string());
    Log::SetStderrLevel(LogLevel::Error);

    LevelDescription level20;
    std::string error;
    if (!LoadLevelFile(Files::Join(DefaultLevelsFolder(), "Level20.json"), level20, error)) {
        std::fprintf(stderr, "bench_level_load: %s\n", error.c_str());
        return 1;
    }
    constexpr int kRounds = 31;
    struct Row {
        std::string scene;
        size_t objects = 0;
        std::vector<double> wall, cpu;
    };
    std::vector<Row> rows;
    {
        EngineSettings settings;
        settings.seed = 1;
        Engine engine(settings);
        HeadlessBackend headless;
        engine.SetPresenter(&headless);
        RegisterContent();
        std::vector<std::shared_ptr<LevelDescription>> longer;
        for (int times : {2, 5}) {
            auto stretched = std::make_shared<LevelDescription>(Stretched(level20, times));
            Scenes::Register(stretched->name, [stretched](Scene& scene) { BuildLevelScene(scene, *stretched); });
            longer.push_back(stretched);
        }
        engine.LoadSceneNow("Main");
        engine.RunFrames(10);
        for (const char* scene : {"Level20", "Level20x2", "Level20x5"}) {
            Row row;
            row.scene = scene;
            LoadOnce(engine, scene);  // the first load also makes what is shared between loads
            for (int i = 0; i < kRounds; ++i) {
                LoadCost cost = LoadOnce(engine, scene);
                row.wall.push_back(cost.wallMs);
                row.cpu.push_back(cost.cpuMs);
            }
            rows.push_back(std::move(row));
        }
        engine.SetPresenter(nullptr);
    }
    DataFolder::SetPath("");
    std::filesystem::remove_all(dir);

    for (const Row& row : rows) {
        std::printf("load frame of %-10s median %.2f ms (processor %.2f ms), fastest %.2f ms, over %d loads\n",
                    row.scene.c_str(), Median(row.wall), Median(row.cpu), *std::min_element(row.wall.begin(), row.wall.end()),
                    kRounds);
    }
    std::printf("RATIO level_load_ms %.2f goal <= 5\n", Median(rows.front().cpu));
    return 0;
}
