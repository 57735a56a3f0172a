#include "levellab/rating.h"

#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <tuple>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>

#include <nlohmann/json.hpp>

#include "autoplay/autopilot.h"
#include "backend/headless/headless_backend.h"
#include "content/content.h"
#include "content/level_scene.h"
#include "engine/engine.h"
#include "levellab/level_checks.h"
#include "levellab/level_maker.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/scenes.h"
#include "replay/run_recording.h"
#include "storage/PlayerPrefsWrapper.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr const char* kLeadInScene = "RatingLeadIn";
// The rated level is played as the first level, which the main scene loads without asking the
// level chooser: the scene the player gets is the file's own.
constexpr const char* kRatedScene = "Level1";

// A player reaches a level after menus and earlier levels, at any game time; swinging obstacles
// swing on game time, so each seed starts the level somewhere else in a swing (up to 6.3 s).
int LeadInFrames(unsigned long long seed) { return static_cast<int>((seed * 2654435761ull) % 378ull); }

RatedPlay Play(const LevelDescription& level, const std::string& profile, unsigned long long seed,
               const std::string& dataFolder, long long frameLimit, const LossFile* loss = nullptr);

}  // namespace

RatedPlay PlayRatedLevel(const LevelDescription& level, const std::string& profile, unsigned long long seed,
                         const std::string& dataFolder, const LossFile* loss) {
    return Play(level, profile, seed, dataFolder, -1, loss);
}

namespace {

RatedPlay Play(const LevelDescription& level, const std::string& profile, unsigned long long seed,
               const std::string& dataFolder, long long frameLimit, const LossFile* loss) {
    RatedPlay play;
    DataFolder::SetPath(dataFolder);
    {
        EngineSettings settings;
        settings.seed = seed;
        Engine engine(settings);
        HeadlessBackend backend;
        engine.SetPresenter(&backend);
        RegisterContent();
        Scenes::Register(kLeadInScene, [](Scene&) {});
        Scenes::Register(kRatedScene, [level](Scene& scene) { BuildLevelScene(scene, level); });
        PlayerPrefsWrapper::SetLevel(1);
        PlayerPrefsWrapper::SetMaxLevelReached(1);
        PlayerPrefsWrapper::SetDiamonds(0);

        Autopilot autopilot(1, MakeSteeringPolicy(profile, seed));
        autopilot.SetEndAtFinish(true);
        engine.AddInputSource(&autopilot);
        // The play as --replay sets it up again: the lead-in, then the main scene with this level.
        std::unique_ptr<LossRecording> recording;
        if (loss) {
            RunStart start = CaptureRunStart(seed, "Main");
            start.services = false;
            start.leadInScene = kLeadInScene;
            start.leadInFrames = LeadInFrames(seed);
            start.levelScenes = {{kRatedScene, loss->levelText}};
            recording = std::make_unique<LossRecording>(engine, std::move(start), loss->path);
        }
        engine.LoadSceneNow(kLeadInScene);
        for (int i = LeadInFrames(seed); i > 0; --i) engine.RunFrame(kFrame);
        engine.LoadSceneNow("Main");
        // Far more than the drive takes: a car that never reaches its end is stuck.
        long long cap = frameLimit >= 0 ? frameLimit : static_cast<long long>((level.finishZ / 10.0f + 30.0f) / kFrame);
        for (long long f = 0; f < cap && autopilot.Results().empty(); ++f) engine.RunFrame(kFrame);
        if (!autopilot.Results().empty()) {
            const AutopilotLevelResult& r = autopilot.Results().front();
            play.finished = true;
            play.won = r.won;
            play.seconds = r.seconds;
            play.diamonds = r.diamonds;
            play.gemsTaken = r.gemsTaken;
            play.gemsPlaced = r.gemsPlaced;
            play.parts = r.parts;
            play.knockOffs = r.knockOffs;
            play.endZ = r.endZ;
        }
        std::string error;
        if (recording && !recording->Finish(error)) {
            std::fprintf(stderr, "convoy: --record-losses: %s\n", error.c_str());
            play.lossUnwritten = true;
        }
        recording.reset();
        engine.RemoveInputSource(&autopilot);
        engine.SetPresenter(nullptr);
    }
    DataFolder::SetPath("");
    return play;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

}  // namespace

RatingRow SumUp(const std::string& level, const std::string& profile, const std::vector<RatedPlay>& plays) {
    RatingRow row;
    row.level = level;
    row.profile = profile;
    row.plays = static_cast<int>(plays.size());
    std::vector<double> seconds, diamonds;
    std::map<int, int> losses;
    double parts = 0, gems = 0, knocks = 0;
    for (const RatedPlay& p : plays) {
        row.gemsPlaced = std::max(row.gemsPlaced, p.gemsPlaced);
        if (!p.finished) {
            ++row.unfinished;
            continue;
        }
        gems += p.gemsTaken;
        knocks += p.knockOffs;
        diamonds.push_back(p.diamonds);
        if (p.won) {
            ++row.wins;
            seconds.push_back(p.seconds);
            parts += p.parts;
        } else {
            ++losses[static_cast<int>(std::lround(p.endZ))];
        }
    }
    if (row.plays > 0) {
        row.winRate = static_cast<double>(row.wins) / row.plays;
        row.gemsTaken = gems / row.plays;
        row.knockOffs = knocks / row.plays;
    }
    if (row.wins > 0) row.parts = parts / row.wins;
    row.medianSeconds = Median(seconds);
    row.medianDiamonds = Median(diamonds);
    int most = 0;
    for (const auto& [z, count] : losses) {
        // Ties go to the nearer loss: the first place a player meets.
        if (count > most) {
            most = count;
            row.lossZ = z;
        }
    }
    return row;
}

namespace {

std::optional<int> LevelNumber(const std::string& name) {
    if (name.size() <= 5 || name.compare(0, 5, "Level") != 0) return std::nullopt;
    int n = 0;
    for (size_t i = 5; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9' || n > 100000) return std::nullopt;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

std::string Percent(double rate) { return std::to_string(static_cast<int>(std::lround(rate * 100))) + "%"; }

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The rows of one profile over the numbered levels, in level order.
std::vector<std::pair<int, const RatingRow*>> Numbered(const std::vector<RatingRow>& rows, const std::string& profile) {
    std::vector<std::pair<int, const RatingRow*>> found;
    for (const RatingRow& row : rows) {
        if (row.profile != profile) continue;
        if (auto n = LevelNumber(row.level)) found.emplace_back(*n, &row);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return found;
}

bool HasProfile(const std::vector<RatingRow>& rows, const std::string& profile) {
    return std::any_of(rows.begin(), rows.end(), [&](const RatingRow& r) { return r.profile == profile; });
}

CurveCheck Check(bool holds, const std::string& goal, const std::string& found) {
    return {"CURVE " + goal + ": " + (holds ? "holds" : "FAILS") + " (" + found + ")", holds, true};
}

}  // namespace

std::vector<CurveCheck> CheckCurve(const std::vector<RatingRow>& rows) {
    std::vector<CurveCheck> checks;
    if (HasProfile(rows, "straight")) {
        const RatingRow* worst = nullptr;
        for (const RatingRow& row : rows) {
            auto n = LevelNumber(row.level);
            if (row.profile != "straight" || (n && *n < 2)) continue;
            if (!worst || row.winRate > worst->winRate) worst = &row;
        }
        if (worst) {
            checks.push_back(Check(worst->wins == 0, "straight wins no level from Level2 on",
                                   worst->wins == 0 ? "no wins" : "wins " + Percent(worst->winRate) + " of " + worst->level));
        }
    }
    // Nearly everyone wins the first levels.
    if (HasProfile(rows, "novice")) {
        auto novice = Numbered(rows, "novice");
        for (const auto& [first, last, least] : {std::tuple{1, 5, 0.9}, std::tuple{6, 10, 0.75}}) {
            const RatingRow* lowest = nullptr;
            for (const auto& [n, row] : novice) {
                if (n >= first && n <= last && (!lowest || row->winRate < lowest->winRate)) lowest = row;
            }
            if (!lowest) continue;
            checks.push_back(Check(lowest->winRate >= least - 1e-9,
                                   "novice wins at least " + Percent(least) + " of Levels " + std::to_string(first) + "-" +
                                       std::to_string(last),
                                   "lowest " + Percent(lowest->winRate) + " on " + lowest->level));
        }
    }
    // From Level11 a casual player wins most plays but not all, and every few levels gets one
    // easier than the one before: a rest after a climb.
    if (HasProfile(rows, "casual")) {
        auto casual = Numbered(rows, "casual");
        const RatingRow* lowest = nullptr;
        const RatingRow* highest = nullptr;
        for (const auto& [n, row] : casual) {
            if (n < 11) continue;
            if (!lowest || row->winRate < lowest->winRate) lowest = row;
            if (!highest || row->winRate > highest->winRate) highest = row;
        }
        if (lowest) {
            checks.push_back(Check(lowest->winRate >= 0.7 - 1e-9 && highest->winRate <= 0.95 + 1e-9,
                                   "casual wins 70-95% of every level from Level11 on",
                                   "lowest " + Percent(lowest->winRate) + " on " + lowest->level + ", highest " +
                                       Percent(highest->winRate) + " on " + highest->level));
        }
        int longest = 0, run = 0;
        std::string from, to, runFrom;
        bool counted = false;
        for (size_t i = 1; i < casual.size(); ++i) {
            if (casual[i].first < 12 || casual[i].first != casual[i - 1].first + 1) continue;
            counted = true;
            bool relief = casual[i].second->winRate >= casual[i - 1].second->winRate + 0.1 - 1e-9;
            if (relief) {
                run = 0;
                continue;
            }
            if (run++ == 0) runFrom = casual[i].second->level;
            if (run > longest) {
                longest = run;
                from = runFrom;
                to = casual[i].second->level;
            }
        }
        if (counted) {
            checks.push_back(Check(longest <= 4, "casual meets a relief level (10 points above the one before) at least every fifth level from Level12 on",
                                   longest == 0 ? "every level a relief"
                                                : "longest " + std::to_string(longest) + " levels without one, " + from +
                                                      (from == to ? "" : " to " + to)));
        }
    }
    if (HasProfile(rows, "expert")) {
        const RatingRow* poorest = nullptr;
        const RatingRow* richest = nullptr;
        for (const RatingRow& row : rows) {
            if (row.profile != "expert") continue;
            if (!poorest || row.medianDiamonds < poorest->medianDiamonds) poorest = &row;
            if (!richest || row.medianDiamonds > richest->medianDiamonds) richest = &row;
        }
        checks.push_back(Check(poorest->medianDiamonds >= 15 && richest->medianDiamonds <= 40,
                               "every level pays an expert 15-40 diamonds",
                               "median " + Fixed(poorest->medianDiamonds, 0) + " on " + poorest->level + " to " +
                                   Fixed(richest->medianDiamonds, 0) + " on " + richest->level));
    }
    // The hardest levels, the tenth a casual player wins least, test a practised player too.
    if (HasProfile(rows, "expert") && HasProfile(rows, "casual")) {
        auto casual = Numbered(rows, "casual");
        std::stable_sort(casual.begin(), casual.end(), [](const auto& a, const auto& b) { return a.second->winRate < b.second->winRate; });
        casual.resize((casual.size() + 9) / 10);
        const RatingRow* lowest = nullptr;
        const RatingRow* highest = nullptr;
        for (const auto& [n, row] : casual) {
            for (const RatingRow& e : rows) {
                if (e.profile != "expert" || e.level != row->level) continue;
                if (!lowest || e.winRate < lowest->winRate) lowest = &e;
                if (!highest || e.winRate > highest->winRate) highest = &e;
            }
        }
        if (lowest) {
            checks.push_back(Check(lowest->winRate >= 0.85 - 1e-9 && highest->winRate <= 0.97 + 1e-9,
                                   "expert wins 85-97% of the hardest tenth of the levels",
                                   "lowest " + Percent(lowest->winRate) + " on " + lowest->level + ", highest " +
                                       Percent(highest->winRate) + " on " + highest->level));
        }
    }
    // The oracle sees everything: the parts it still loses are knocks no line avoids, and every
    // player loses them too.
    if (HasProfile(rows, "oracle")) {
        const RatingRow* worst = nullptr;
        for (const RatingRow& row : rows) {
            if (row.profile == "oracle" && (!worst || row.knockOffs > worst->knockOffs)) worst = &row;
        }
        checks.push_back(Check(worst->knockOffs <= 4 + 1e-9, "no level knocks off more than 4 parts a play that no line avoids",
                               "the oracle loses at most " + Fixed(worst->knockOffs, 1) + " a play, on " + worst->level));
    }
    int failing = 0;
    for (const CurveCheck& c : checks) failing += c.holds ? 0 : 1;
    if (checks.empty()) {
        checks.push_back({"CURVE no goal applies to the profiles rated", true, false});
    } else {
        checks.push_back({failing == 0 ? "CURVE all " + std::to_string(checks.size()) + " goals hold"
                                       : "CURVE " + std::to_string(failing) + " of " + std::to_string(checks.size()) +
                                             " goals fail",
                          failing == 0, true});
    }
    return checks;
}

void WriteRatingTable(std::ostream& out, const std::vector<RatingRow>& rows) {
    char line[256];
    std::snprintf(line, sizeof line, "%-12s %-9s %5s %8s %13s %7s %10s %7s\n", "level", "profile", "wins", "time s",
                  "diamonds", "parts", "knock-offs", "loss z");
    out << line;
    for (const RatingRow& r : rows) {
        std::string gems = Fixed(r.gemsTaken, 1) + "/" + std::to_string(r.gemsPlaced);
        std::string loss = r.lossZ ? std::to_string(*r.lossZ) : "-";
        std::string time = r.wins ? Fixed(r.medianSeconds, 1) : "-";
        std::string parts = r.wins ? Fixed(r.parts, 1) : "-";
        std::snprintf(line, sizeof line, "%-12s %-9s %5s %8s %13s %7s %10s %7s\n", r.level.c_str(), r.profile.c_str(),
                      Percent(r.winRate).c_str(), time.c_str(), gems.c_str(), parts.c_str(),
                      Fixed(r.knockOffs, 1).c_str(), loss.c_str());
        out << line;
        if (r.unfinished) out << "  " << r.level << " " << r.profile << ": " << r.unfinished << " plays never ended\n";
    }
}

namespace {

// A level's name comes from its file's name, which may hold any bytes: bytes that are no UTF-8
// come out as U+FFFD, so tools always get valid JSON.
std::string JsonText(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

void WriteRatingJson(std::ostream& out, const std::vector<RatingRow>& rows, const std::vector<CurveCheck>& curve,
                     int seeds) {
    out << "{\n  \"seeds\": " << seeds << ",\n  \"rows\": [";
    for (size_t i = 0; i < rows.size(); ++i) {
        const RatingRow& r = rows[i];
        out << (i ? ",\n" : "\n") << "    {\"level\": " << JsonText(r.level) << ", \"profile\": " << JsonText(r.profile)
            << ", \"plays\": " << r.plays << ", \"wins\": " << r.wins << ", \"winRate\": " << Fixed(r.winRate, 3)
            << ", \"medianSeconds\": " << (r.wins ? Fixed(r.medianSeconds, 2) : "null")
            << ", \"gemsTaken\": " << Fixed(r.gemsTaken, 2) << ", \"gemsPlaced\": " << r.gemsPlaced
            << ", \"medianDiamonds\": " << Fixed(r.medianDiamonds, 1)
            << ", \"partsAtFinish\": " << (r.wins ? Fixed(r.parts, 2) : "null")
            << ", \"knockOffs\": " << Fixed(r.knockOffs, 2)
            << ", \"lossZ\": " << (r.lossZ ? std::to_string(*r.lossZ) : "null")
            << ", \"unfinished\": " << r.unfinished << "}";
    }
    out << "\n  ],\n  \"curve\": [";
    for (size_t i = 0; i < curve.size(); ++i) {
        out << (i ? ",\n" : "\n") << "    {\"line\": " << JsonText(curve[i].line)
            << ", \"holds\": " << (curve[i].holds ? "true" : "false") << "}";
    }
    out << "\n  ]\n}\n";
}

std::string RatingPlot(const std::vector<RatingRow>& rows) {
    std::vector<std::string> levels, profiles;
    for (const RatingRow& r : rows) {
        if (std::find(levels.begin(), levels.end(), r.level) == levels.end()) levels.push_back(r.level);
        if (std::find(profiles.begin(), profiles.end(), r.profile) == profiles.end()) profiles.push_back(r.profile);
    }
    const double left = 48, top = 28, width = 640, height = 240, legend = 28;
    double step = levels.size() > 1 ? width / static_cast<double>(levels.size() - 1) : 0;
    auto X = [&](size_t i) { return left + step * static_cast<double>(i); };
    auto Y = [&](double rate) { return top + height * (1.0 - rate); };
    std::string svg;
    auto add = [&](const std::string& s) { svg += s; };
    add("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Fixed(left + width + 24, 0) + "\" height=\"" +
        Fixed(top + height + 40 + legend, 0) + "\" font-family=\"sans-serif\" font-size=\"11\">\n");
    add("<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n");
    add("<text x=\"" + Fixed(left, 0) + "\" y=\"16\" font-size=\"13\">Win rate per level</text>\n");
    for (int pct = 0; pct <= 100; pct += 25) {
        double y = Y(pct / 100.0);
        add("<line x1=\"" + Fixed(left, 1) + "\" y1=\"" + Fixed(y, 1) + "\" x2=\"" + Fixed(left + width, 1) + "\" y2=\"" +
            Fixed(y, 1) + "\" stroke=\"#dddddd\"/>\n");
        add("<text x=\"" + Fixed(left - 6, 1) + "\" y=\"" + Fixed(y + 4, 1) + "\" text-anchor=\"end\">" +
            std::to_string(pct) + "%</text>\n");
    }
    for (size_t i = 0; i < levels.size(); ++i) {
        auto n = LevelNumber(levels[i]);
        bool label = levels.size() <= 12 || !n || *n == 1 || *n % 5 == 0;
        if (!label) continue;
        add("<text x=\"" + Fixed(X(i), 1) + "\" y=\"" + Fixed(top + height + 16, 1) + "\" text-anchor=\"middle\">" +
            (n ? std::to_string(*n) : levels[i]) + "</text>\n");
    }
    static const char* const kColours[] = {"#e84118", "#0097e6", "#44bd32", "#8c7ae6", "#e1b12c", "#273c75"};
    for (size_t p = 0; p < profiles.size(); ++p) {
        const char* colour = kColours[p % 6];
        std::string points;
        for (size_t i = 0; i < levels.size(); ++i) {
            for (const RatingRow& r : rows) {
                if (r.level != levels[i] || r.profile != profiles[p]) continue;
                points += (points.empty() ? "" : " ") + Fixed(X(i), 1) + "," + Fixed(Y(r.winRate), 1);
            }
        }
        add("<polyline fill=\"none\" stroke=\"" + std::string(colour) + "\" stroke-width=\"2\" points=\"" + points +
            "\"/>\n");
        double lx = left + static_cast<double>(p) * 110;
        double ly = top + height + 34;
        add("<line x1=\"" + Fixed(lx, 1) + "\" y1=\"" + Fixed(ly, 1) + "\" x2=\"" + Fixed(lx + 20, 1) + "\" y2=\"" +
            Fixed(ly, 1) + "\" stroke=\"" + colour + "\" stroke-width=\"2\"/>\n");
        add("<text x=\"" + Fixed(lx + 26, 1) + "\" y=\"" + Fixed(ly + 4, 1) + "\">" + profiles[p] + "</text>\n");
    }
    add("</svg>\n");
    return svg;
}

bool LevelNameLess(const std::string& a, const std::string& b) {
    auto na = LevelNumber(a), nb = LevelNumber(b);
    if (na && nb) return *na < *nb;
    if (na || nb) return na.has_value();
    return a < b;
}

std::vector<std::string> ShippedLevelFiles() {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(DefaultLevelsFolder(), ec)) {
        if (entry.path().extension() == ".json") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        return LevelNameLess(std::filesystem::path(a).stem().string(), std::filesystem::path(b).stem().string());
    });
    return files;
}

namespace {

// Set by Ctrl-C or a termination request: the rating stops, and its scratch folder (in memory)
// goes with it. Workers see it too and stop after the play they are in.
volatile std::sig_atomic_t interrupted = 0;
void Interrupt(int) { interrupted = 1; }

// Catches the two signals for as long as it lives, without restarting the waits they cut short.
class InterruptWatch {
public:
    InterruptWatch() {
        struct sigaction action {};
        action.sa_handler = Interrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~InterruptWatch() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

private:
    struct sigaction oldInt_ {}, oldTerm_ {};
};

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

std::string Encode(const RatedPlay& p) {
    char text[256];
    std::snprintf(text, sizeof text, "%d %d %.17g %d %d %d %d %d %.9g %d\n", p.finished, p.won, p.seconds, p.diamonds,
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

// Plays run in worker processes forked once the game's one-time work is done, one per processor,
// each taking the next play when it has finished its last. Each play builds an engine of its own
// from nothing and seeds it, and no play depends on another one played before it in the same
// process, so results do not depend on how plays are spread over the workers. Processes rather
// than threads: the engine is one per thread of control, with class-wide singletons.
class PlayPool {
public:
    PlayPool(int workers, std::string scratch, const LossFolder* losses)
        : workers_(workers), scratch_(std::move(scratch)), losses_(losses) {}
    ~PlayPool() {
        for (Worker& w : running_) Stop(w);
    }

    // Runs every job; `done` is called in the parent with each finished job's index.
    bool Run(const std::vector<Job>& jobs, const std::vector<LevelDescription>& levels,
             const std::vector<std::string>& profiles, std::vector<RatedPlay>& results,
             const std::function<void(size_t)>& done, std::string& error) {
        results.assign(jobs.size(), RatedPlay{});
        size_t next = 0, finished = 0;
        while (finished < jobs.size()) {
            while (static_cast<int>(running_.size()) < workers_ && next < jobs.size()) {
                if (!Spawn(jobs, levels, profiles, error)) return false;
                Give(running_.back(), next++);
            }
            std::vector<pollfd> watched;
            for (const Worker& w : running_) watched.push_back({w.results, POLLIN, 0});
            if (poll(watched.data(), watched.size(), -1) < 0) {
                if (errno == EINTR && interrupted) {
                    error = "interrupted";
                    return false;
                }
                if (errno == EINTR) continue;
                error = std::string("waiting for plays: ") + std::strerror(errno);
                return false;
            }
            for (size_t i = watched.size(); i-- > 0;) {
                if (!watched[i].revents) continue;
                Worker& w = running_[i];
                char buffer[1024];
                ssize_t got = read(w.results, buffer, sizeof buffer);
                if (got <= 0) {
                    // A worker that died takes its play with it: that play never ended.
                    if (w.job) {
                        ++finished;
                        done(*w.job);
                    }
                    Stop(w);
                    running_.erase(running_.begin() + static_cast<long>(i));
                    continue;
                }
                w.text.append(buffer, static_cast<size_t>(got));
                size_t end;
                while ((end = w.text.find('\n')) != std::string::npos) {
                    std::string line = w.text.substr(0, end + 1);
                    w.text.erase(0, end + 1);
                    if (w.job) {
                        RatedPlay play;
                        if (Decode(line, play)) results[*w.job] = play;
                        ++finished;
                        done(*w.job);
                        w.job.reset();
                    }
                    if (next < jobs.size()) Give(w, next++);
                }
            }
            if (running_.empty() && next >= jobs.size() && finished < jobs.size()) break;
        }
        return true;
    }

private:
    struct Worker {
        pid_t pid;
        int jobs;      // the parent writes job numbers here
        int results;   // and reads results here
        std::optional<size_t> job;
        std::string text;
    };

    bool Spawn(const std::vector<Job>& jobs, const std::vector<LevelDescription>& levels,
               const std::vector<std::string>& profiles, std::string& error) {
        int down[2], up[2];
        if (pipe(down) != 0 || pipe(up) != 0) {
            error = std::string("cannot start a worker: ") + std::strerror(errno);
            return false;
        }
        std::fflush(nullptr);
        const pid_t parent = getpid();
        pid_t pid = fork();
        if (pid < 0) {
            error = std::string("cannot start a worker: ") + std::strerror(errno);
            return false;
        }
        if (pid == 0) {
            // A worker ends with the rating: killed with it, not left to finish its play alone.
#ifdef __linux__
            prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
            if (getppid() != parent) _exit(1);
            close(down[1]);
            close(up[0]);
            for (const Worker& w : running_) {
                close(w.jobs);
                close(w.results);
            }
            _exit(Serve(down[0], up[1], jobs, levels, profiles));
        }
        close(down[0]);
        close(up[1]);
        running_.push_back({pid, down[1], up[0], std::nullopt, {}});
        return true;
    }

    int Serve(int in, int out, const std::vector<Job>& jobs, const std::vector<LevelDescription>& levels,
              const std::vector<std::string>& profiles) {
        std::string pending;
        char buffer[256];
        for (;;) {
            size_t end;
            while ((end = pending.find('\n')) == std::string::npos) {
                ssize_t got = read(in, buffer, sizeof buffer);
                if (got <= 0) return 0;
                pending.append(buffer, static_cast<size_t>(got));
            }
            size_t index = std::stoul(pending.substr(0, end));
            pending.erase(0, end + 1);
            const Job& job = jobs[index];
            // One data folder for all of a worker's plays: each play sets the stored values it
            // starts from, and the settings database is made once. A play that may be kept as a
            // loss file starts from an empty folder of its own, so its file holds only its own start.
            std::string folder = losses_ ? scratch_ + "/play-" + std::to_string(index)
                                         : scratch_ + "/worker-" + std::to_string(getpid());
            LossFile loss;
            if (losses_) {
                loss.path = Files::Join(losses_->path, LossFileName(levels[job.level].name, job.seed, 0, profiles[job.profile]));
                loss.levelText = losses_->levelTexts[job.level];
            }
            std::string text =
                Encode(PlayRatedLevel(levels[job.level], profiles[job.profile], job.seed, folder, losses_ ? &loss : nullptr));
            if (losses_) {
                std::error_code ec;
                std::filesystem::remove_all(folder, ec);
            }
            if (write(out, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return 1;
        }
    }

    void Give(Worker& w, size_t index) {
        std::string line = std::to_string(index) + "\n";
        if (write(w.jobs, line.data(), line.size()) == static_cast<ssize_t>(line.size())) w.job = index;
    }

    void Stop(Worker& w) {
        if (w.jobs >= 0) close(w.jobs);
        if (w.results >= 0) close(w.results);
        w.jobs = w.results = -1;
        int status = 0;
        waitpid(w.pid, &status, 0);
    }

    int workers_;
    std::string scratch_;
    const LossFolder* losses_;
    std::vector<Worker> running_;
};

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

}  // namespace

namespace {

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
    Play(levels.front(), profiles.front(), 1, scratch + "/warm-up", 30);
    ProgressBar progress(err, all.size());
    int workers = jobs > 0 ? jobs : Device::ProcessorsAllowed();
    bool ran = false;
    {
        // The workers are gone before their folder is.
        PlayPool pool(std::min<int>(workers, static_cast<int>(all.size())), scratch, losses);
        ran = pool.Run(all, levels, profiles, results, [&](size_t) { progress.Advance(); }, error);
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
