#include "levellab/level_commands.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "autoplay/steering.h"
#include "content/level_file.h"
#include "content/level_scene.h"
#include "levellab/level_checks.h"
#include "levellab/level_maker.h"
#include "levellab/rated_play.h"
#include "levellab/rating.h"
#include "levellab/rating_report.h"
#include "levellab/worker_pool.h"
#include "platform/device.h"
#include "platform/files.h"
#include "replay/run_recording.h"

namespace {

// Lost plays kept as replay files: the folder, and each level's file text.
struct LossFolder {
    std::string path;
    std::vector<std::string> levelTexts;
};

struct Job {
    size_t level;
    size_t profile;
    unsigned long long seed;
};

// A play's result as the line a worker answers with, and back.
std::string Encode(const RatedPlay& p) {
    char text[256];
    std::snprintf(text, sizeof text, "%d %d %.17g %d %d %d %d %d %.9g %d", p.finished, p.won, p.seconds, p.diamonds,
                  p.gemsTaken, p.gemsPlaced, p.parts, p.knockOffs, static_cast<double>(p.endZ), p.lossUnwritten);
    return text;
}

bool Decode(const std::string& text, RatedPlay& p) {
    int finished = 0, won = 0, unwritten = 0;
    double endZ = 0;
    if (std::sscanf(text.c_str(), "%d %d %lg %d %d %d %d %d %lg %d", &finished, &won, &p.seconds, &p.diamonds,
                    &p.gemsTaken, &p.gemsPlaced, &p.parts, &p.knockOffs, &endZ, &unwritten) != 10) {
        return false;
    }
    p.lossUnwritten = unwritten != 0;
    p.finished = finished != 0;
    p.won = won != 0;
    p.endZ = static_cast<float>(endZ);
    return true;
}

class ProgressBar {
public:
    ProgressBar(std::ostream& err, size_t total) : err_(err), total_(total), tty_(isatty(STDERR_FILENO)) {}
    void Advance() {
        ++done_;
        int shown = static_cast<int>(done_ * 40 / std::max<size_t>(1, total_));
        if (shown == shown_ && done_ != total_) return;
        shown_ = shown;
        if (!tty_ && done_ != total_ && shown % 10 != 0) return;
        err_ << (tty_ ? "\r" : "") << "rating [" << std::string(static_cast<size_t>(shown), '#')
             << std::string(static_cast<size_t>(40 - shown), '.') << "] " << done_ << "/" << total_ << " plays"
             << (tty_ ? "" : "\n") << std::flush;
        if (tty_ && done_ == total_) err_ << "\n";
    }

private:
    std::ostream& err_;
    size_t total_;
    bool tty_;
    size_t done_ = 0;
    int shown_ = -1;
};

std::string ScratchFolder(std::string& error) {
    // Shared memory unless the user names a temporary folder: the plays' many small writes cost
    // nothing there.
    const char* chosen = std::getenv("TMPDIR");
    std::error_code ec;
    const bool shared = !(chosen && *chosen) && std::filesystem::is_directory("/dev/shm", ec);
    return Files::MakeScratchFolder("convoy-rating", &error, shared ? "/dev/shm" : "");
}

// Every level with every profile on seeds 1 … seeds, results in that order. False with `error`
// set when the plays could not be run at all.
bool PlayAll(const std::vector<LevelDescription>& levels, const std::vector<std::string>& profiles, int seeds, int jobs,
             std::ostream& err, std::vector<RatedPlay>& results, std::string& error, const LossFolder* losses = nullptr) {
    std::vector<Job> all;
    for (size_t l = 0; l < levels.size(); ++l) {
        for (size_t p = 0; p < profiles.size(); ++p) {
            for (int s = 1; s <= seeds; ++s) all.push_back({l, p, static_cast<unsigned long long>(s)});
        }
    }
    std::string scratch = ScratchFolder(error);
    if (scratch.empty()) return false;
    InterruptWatch watch;
    // What the game makes once per run (its synthesised sounds, the first scene builds) is made
    // here, before the plays fork, so no play makes it again.
    WarmUpRatedPlays(levels.front(), profiles.front(), scratch + "/warm-up");
    ProgressBar progress(err, all.size());
    int workers = jobs > 0 ? jobs : Device::ProcessorsAllowed();
    // Each play builds an engine of its own from nothing and seeds it, so results do not depend on
    // how plays are spread over the workers.
    auto play = [&](size_t index) {
        const Job& job = all[index];
        // One data folder for all of a worker's plays: each play sets the stored values it
        // starts from, and the settings database is made once. A play that may be kept as a
        // loss file starts from an empty folder of its own, so its file holds only its own start.
        std::string folder = losses ? scratch + "/play-" + std::to_string(index)
                                    : scratch + "/worker-" + std::to_string(getpid());
        LossFile loss;
        if (losses) {
            loss.path = Files::Join(losses->path, LossFileName(levels[job.level].name, job.seed, 0, profiles[job.profile]));
            loss.levelText = losses->levelTexts[job.level];
        }
        std::string text =
            Encode(PlayRatedLevel(levels[job.level], profiles[job.profile], job.seed, folder, losses ? &loss : nullptr));
        if (losses) {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        }
        return text;
    };
    results.assign(all.size(), RatedPlay{});
    bool ran = false;
    {
        // The workers are gone before their folder is.
        WorkerPool pool(std::min<int>(workers, static_cast<int>(all.size())), play);
        ran = pool.Run(
            all.size(),
            [&](size_t index, const std::string* line) {
                RatedPlay done;
                if (line && Decode(*line, done)) results[index] = done;
                progress.Advance();
            },
            error);
    }
    Files::RemoveScratchFolder(scratch);
    return ran;
}

// PlayAll's results summed up per level and profile, in the same order.
std::vector<RatingRow> SumUpAll(const std::vector<LevelDescription>& levels, const std::vector<std::string>& profiles,
                                int seeds, const std::vector<RatedPlay>& results) {
    std::vector<RatingRow> rows;
    auto next = results.begin();
    for (const LevelDescription& level : levels) {
        for (const std::string& profile : profiles) {
            rows.push_back(SumUp(level.name, profile, std::vector<RatedPlay>(next, next + seeds)));
            next += seeds;
        }
    }
    return rows;
}

bool LoadAll(const std::vector<std::string>& files, const char* option, std::vector<LevelDescription>& levels,
             std::ostream& err) {
    for (const std::string& file : files) {
        LevelDescription level;
        std::string error;
        if (!LoadLevelFile(file, level, error)) {
            err << "convoy: " << option << ": " << error << "\n";
            return false;
        }
        levels.push_back(std::move(level));
    }
    return true;
}

}  // namespace

int RateLevels(const RatingRequest& request, std::ostream& out, std::ostream& err) {
    std::vector<std::string> files = request.files.empty() ? ShippedLevelFiles() : request.files;
    if (files.empty()) {
        err << "convoy: --rate-levels: no level files in " << DefaultLevelsFolder() << "\n";
        return 2;
    }
    std::vector<std::string> profiles = request.profiles.empty() ? PeopleProfileNames() : request.profiles;
    std::vector<LevelDescription> levels;
    if (!LoadAll(files, "--rate-levels", levels, err)) return 2;
    // A loss file carries the level it was lost in, so it replays after the level file changed.
    LossFolder losses{request.recordLosses, {}};
    for (const std::string& file : files) {
        losses.levelTexts.emplace_back();
        if (!losses.path.empty()) Files::ReadAll(file, losses.levelTexts.back());
    }
    std::vector<RatedPlay> results;
    std::string error;
    if (!PlayAll(levels, profiles, request.seeds, request.jobs, err, results, error, losses.path.empty() ? nullptr : &losses)) {
        err << "convoy: --rate-levels: " << error << "\n";
        return 2;
    }
    // The summary claims only files that were written; a loss that could not be kept fails the run.
    long unwritten = 0;
    if (!losses.path.empty()) {
        long lost = std::count_if(results.begin(), results.end(), [](const RatedPlay& p) { return p.finished && !p.won; });
        unwritten = std::count_if(results.begin(), results.end(), [](const RatedPlay& p) { return p.lossUnwritten; });
        if (unwritten == 0) {
            err << "convoy: --record-losses: " << lost << " lost plays, one replay file each in " << losses.path << "\n";
        } else {
            err << "convoy: --record-losses: " << lost << " lost plays, " << unwritten << " of their replay files not written in "
                << losses.path << "\n";
        }
    }
    std::vector<RatingRow> rows = SumUpAll(levels, profiles, request.seeds, results);
    std::vector<CurveCheck> curve = CheckCurve(rows);
    if (request.json) {
        WriteRatingJson(out, rows, curve, request.seeds);
    } else {
        WriteRatingTable(out, rows);
        for (const CurveCheck& c : curve) out << c.line << "\n";
    }
    // After the report: a picture that cannot be written does not cost the rating.
    if (!request.plot.empty() && !Files::WriteAtomic(request.plot, RatingPlot(rows), &error)) {
        err << "convoy: --plot: " << error << "\n";
        return 2;
    }
    return unwritten == 0 ? 0 : 2;
}

int CheckLevels(const std::vector<std::string>& files, int seeds, int jobs, std::ostream& out, std::ostream& err) {
    std::vector<LevelDescription> levels;
    for (const std::string& file : files) {
        std::vector<LevelDescription> one;
        if (!LoadAll({file}, "--check-level", one, err)) return 2;
        if (auto problem = FindPlayabilityProblem(one.front())) {
            err << "convoy: --check-level: " << file << ": " << *problem << "\n";
            return 2;
        }
        levels.push_back(std::move(one.front()));
    }
    // What is legal but suspicious shows only in play.
    const std::vector<std::string> profiles{"straight", "novice"};
    std::vector<RatedPlay> results;
    std::string error;
    if (!PlayAll(levels, profiles, seeds, jobs, err, results, error)) {
        err << "convoy: --check-level: " << error << "\n";
        return 2;
    }
    std::vector<RatingRow> rows = SumUpAll(levels, profiles, seeds, results);
    for (size_t l = 0; l < levels.size(); ++l) {
        const RatingRow& straight = rows[l * profiles.size()];
        const RatingRow& novice = rows[l * profiles.size() + 1];
        out << files[l] << ": ok\n";
        auto number = LevelNumber(levels[l].name);
        if (straight.wins > 0 && (!number || *number >= 2)) {
            out << files[l] << ": warning: driving straight without steering wins " << straight.wins << " of " << seeds
                << " plays\n";
        }
        if (novice.wins == 0) out << files[l] << ": warning: a novice wins none of " << seeds << " plays\n";
    }
    return 0;
}

int MakeLevelFile(unsigned long long seed, float difficulty, const std::string& file, int seeds, std::ostream& out,
                  std::ostream& err) {
    std::string name = file.empty() ? "Made" : std::filesystem::path(file).stem().string();
    MadeLevel made = MakeLevel(seed, difficulty, name);
    std::string text = LevelFileText(made.level);
    // What the file says is what is checked and rated: the level is read back from its text.
    LevelDescription level;
    level.name = name;
    std::string error;
    if (!ParseLevelText(text, file.empty() ? "the made level" : file, level, error)) {
        err << "convoy: --make-level: " << error << "\n";
        return 2;
    }
    if (auto problem = FindPlayabilityProblem(level)) {
        err << "convoy: --make-level: " << *problem << "\n";
        return 2;
    }
    std::ostream& report = file.empty() ? err : out;
    if (file.empty()) {
        out << text;
    } else if (!Files::WriteAtomic(file, text, &error)) {
        err << "convoy: --make-level: " << error << "\n";
        return 2;
    }
    std::string patterns;
    for (RoadPattern p : made.patterns) patterns += (patterns.empty() ? "" : ", ") + std::string(RoadPatternName(p));
    report << name << ": " << made.level.trackLength << " long, " << made.level.roadParts.size() << " road parts, "
           << made.level.diamonds.size() << " diamonds, " << made.level.obstacles.size() << " obstacles; " << patterns
           << "\n";
    const std::vector<std::string>& profiles = PeopleProfileNames();
    std::vector<RatedPlay> results;
    if (!PlayAll({level}, profiles, seeds, 0, err, results, error)) {
        err << "convoy: --make-level: " << error << "\n";
        return 2;
    }
    WriteRatingTable(report, SumUpAll({level}, profiles, seeds, results));
    return 0;
}
