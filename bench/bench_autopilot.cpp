// The real program at headless play: `convoy --headless --autopilot --levels 20 --seed 1`, each
// run a process of its own in a fresh data folder, exactly as a person or a tool starts it (the
// publisher services, the stored settings with their durable writes, the log). How many
// simulated seconds a wall second plays, over the median of several runs, and the process's
// peak memory. The simulated time is the run's own: the same run recorded once more says at
// which frame it ended. Beside it: the runs' spread, and the processor time, which a busy
// machine hardly moves: where the wall time falls and the processor time holds, the run waited
// for a processor (or for the disk's syncs), not for its own work.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "program_run.h"

namespace {

constexpr int kLevels = 20;
constexpr int kRuns = 5;
constexpr double kFrameSeconds = 1.0 / 60.0;  // the headless clock's frame

std::vector<std::string> Command(const std::string& dataDir) {
    return {"--headless", "--autopilot", "--levels", std::to_string(kLevels), "--seed", "1", "--data-dir", dataDir};
}

std::filesystem::path FreshFolder(const std::filesystem::path& base, int n) {
    auto dir = base / ("run" + std::to_string(n));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The frame the recorded run ended at: its "#: end FRAME …" line.
long long EndFrame(const std::filesystem::path& record) {
    std::ifstream in(record);
    std::string line;
    long long frame = -1;
    while (std::getline(in, line)) {
        if (line.rfind("#: end ", 0) == 0) frame = std::atoll(line.c_str() + 7);
    }
    return frame;
}

}  // namespace

int main() {
    const char* tmp = std::getenv("TMPDIR");
    auto base = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / ("convoy-bench-autopilot-" + std::to_string(::getpid()));
    std::filesystem::remove_all(base);

    std::vector<double> walls, cpus;
    double peakMb = 0;
    for (int i = 0; i < kRuns; ++i) {
        ProgramRun run = RunProgram(CONVOY_EXECUTABLE, Command(FreshFolder(base, i).string()));
        if (!run.ok) {
            std::fprintf(stderr, "bench_autopilot: %s did not finish its %d levels\n", CONVOY_EXECUTABLE, kLevels);
            std::filesystem::remove_all(base);
            return 1;
        }
        walls.push_back(run.wallSeconds);
        cpus.push_back(run.cpuSeconds);
        peakMb = std::max(peakMb, run.peakMb);
    }
    auto record = base / "run.record";
    std::vector<std::string> recorded = Command(FreshFolder(base, kRuns).string());
    recorded.insert(recorded.end(), {"--record", record.string()});
    long long frames = RunProgram(CONVOY_EXECUTABLE, recorded).ok ? EndFrame(record) : -1;
    std::filesystem::remove_all(base);
    if (frames <= 0) {
        std::fprintf(stderr, "bench_autopilot: the recorded run gives no end frame\n");
        return 1;
    }

    const double simulated = static_cast<double>(frames) * kFrameSeconds;
    const double wall = Median(walls), cpu = Median(cpus);
    const double fastest = *std::min_element(walls.begin(), walls.end());
    const double slowest = *std::max_element(walls.begin(), walls.end());
    std::printf("convoy --headless --autopilot --levels %d --seed 1: %lld frames, %.1f simulated s; wall %.3f s "
                "median of %d runs (fastest %.3f, slowest %.3f: a spread of %.0f %% of the median); peak %.1f MB\n",
                kLevels, frames, simulated, wall, kRuns, fastest, slowest, (slowest - fastest) / wall * 100.0, peakMb);
    std::printf("processor time %.3f s median, %.0f %% of the wall time; %.0f simulated seconds a second of it\n", cpu,
                cpu / wall * 100.0, simulated / cpu);
    std::printf("RATIO autopilot_realtime %.1f goal >= 1500\n", simulated / wall);
    std::printf("RATIO autopilot_peak_mb %.1f goal <= 60\n", peakMb);
    return 0;
}
