/*
 * Turns the plays of each level and profile into one RatingRow, then judges the rows against fixed
 * goals for win rates, relief levels, diamonds and knock-offs. SumUp makes the rows; CheckCurve
 * picks the rows of a profile, in level order where the goal needs it, and words each result
 * through Check or BandCheck. Goals on win rates accept a rate outside the band while few plays
 * leave room for it, which is why the interval travels in each row. The checks hold pointers into
 * the caller's rows, so the rows must stay put while CheckCurve runs.
 */
#include "levellab/rating.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <tuple>

#include "content/level_scene.h"

namespace {

// Takes a copy because it sorts. An even count averages the middle two: 2, 4, 8, 10 gives 6. No
// values give 0.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

}  // namespace

// The divisors differ by column. With 10 plays, 6 won, 3 lost and 1 unfinished, the win rate, gems
// and knock-offs divide by 10, the median diamonds come from 9 plays, and time and parts from the
// 6 wins. An unfinished play thus lowers the win rate but is no loss at any z.
RatingRow SumUp(const std::string& level, const std::string& profile, const std::vector<RatedPlay>& plays) {
    RatingRow row;
    row.level = level;
    row.profile = profile;
    row.plays = static_cast<int>(plays.size());
    std::vector<double> seconds, diamonds;
    std::map<int, int> losses;
    double parts = 0, gems = 0, knocks = 0;
    for (const RatedPlay& p : plays) {
        // The largest count is taken, before the unfinished plays are skipped, because a play that
        // never ended reports 0 gems placed.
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
            // Losses are grouped by whole z: 41.6 and 42.3 both count at 42.
            ++losses[static_cast<int>(std::lround(p.endZ))];
        }
    }
    if (row.plays > 0) {
        row.winRate = static_cast<double>(row.wins) / row.plays;
        row.winInterval = WilsonInterval(row.wins, row.plays);
        row.gemsTaken = gems / row.plays;
        row.knockOffs = knocks / row.plays;
    }
    if (row.wins > 0) row.parts = parts / row.wins;
    row.medianSeconds = Median(seconds);
    row.medianDiamonds = Median(diamonds);
    // The map runs from the smallest z up, so the strict comparison below keeps the earlier place.
    // Without losses lossZ stays empty.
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

// Accepts "Level" followed by digits alone: "Level" and "Level12b" give none, "Level07" gives 7.
std::optional<int> LevelNumber(const std::string& name) {
    if (name.size() <= 5 || name.compare(0, 5, "Level") != 0) return std::nullopt;
    int n = 0;
    for (size_t i = 5; i < name.size(); ++i) {
        // The limit is tested before the next digit is added, so n cannot pass 1000009 and the int
        // never overflows.
        if (name[i] < '0' || name[i] > '9' || n > 100000) return std::nullopt;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

namespace rating {

// Rounds to the nearest whole, so 0.698 reads "70%" although it lies below a 70% bound; the checks
// compare the unrounded rate.
std::string Percent(double rate) { return std::to_string(static_cast<int>(std::lround(rate * 100))) + "%"; }

std::string PercentRange(const WinInterval& interval) {
    return std::to_string(static_cast<int>(std::lround(interval.low * 100))) + "-" + Percent(interval.high);
}

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace rating

using rating::Fixed;
using rating::Percent;

namespace {

// The rows of one profile over the numbered levels, in level order.
std::vector<std::pair<int, const RatingRow*>> Numbered(const std::vector<RatingRow>& rows, const std::string& profile) {
    // Points into `rows` rather than copying, so the result is good only as long as the caller's
    // vector is unchanged.
    std::vector<std::pair<int, const RatingRow*>> found;
    for (const RatingRow& row : rows) {
        if (row.profile != profile) continue;
        if (auto n = LevelNumber(row.level)) found.emplace_back(*n, &row);
    }
    // The relief check compares neighbours, so it depends on this order whatever order the rows
    // came in.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return found;
}

// The expert and oracle checks use their best and worst rows without a null test; this having
// returned true is what guarantees them one.
bool HasProfile(const std::vector<RatingRow>& rows, const std::string& profile) {
    return std::any_of(rows.begin(), rows.end(), [&](const RatingRow& r) { return r.profile == profile; });
}

CurveCheck Check(bool holds, const std::string& goal, const std::string& found) {
    return {"CURVE " + goal + ": " + (holds ? "holds" : "FAILS") + " (" + found + ")", holds, true};
}

// A rate as the table shows it: "71% (62-79%)", the 95 % interval after its plays.
std::string RateWithInterval(const RatingRow& row) {
    return Percent(row.winRate) + " (" + rating::PercentRange(row.winInterval) + ")";
}

// A win rate is within a goal's band when the rate itself is. Rated with fewer plays than the
// curve is designed at, a rate outside the band still passes while its interval reaches the
// band: so few plays cannot tell it is off (20 plays of a 72 % level come out anywhere from 52 %
// to 86 %).
bool InBand(const RatingRow& row, double least, double most) {
    // Keeps a rate that sits exactly on a bound inside the band despite floating-point rounding.
    constexpr double kSlack = 1e-9;
    if (row.winRate >= least - kSlack && row.winRate <= most + kSlack) return true;
    if (row.plays >= kCurvePlays) return false;
    // The interval and the band overlap. For a 70-95% band, 13 wins of 20 is 65% with an interval
    // of 43-82% and passes; 65 wins of 100 has already failed above.
    return row.winInterval.high >= least - kSlack && row.winInterval.low <= most + kSlack;
}

// Whether `later` rests a player after `before`: 10 points easier, or with fewer plays than the
// curve is designed at, intervals that leave room for such a step.
bool Relief(const RatingRow& before, const RatingRow& later) {
    constexpr double kStep = 0.1 - 1e-9;
    if (later.winRate >= before.winRate + kStep) return true;
    // Both levels need the full number of plays before the rates alone decide.
    if (std::min(before.plays, later.plays) >= kCurvePlays) return false;
    // Sets the best case of the later level against the worst case of the earlier one. Two levels
    // with 16 wins of 20 each have 58-92%, and 92 is at least 58 + 10, so the later one counts as
    // relief.
    return later.winInterval.high >= before.winInterval.low + kStep;
}

// A band goal over a set of rows: it holds when every row is within the band; the line names the
// lowest rate (and the highest) with its interval.
CurveCheck BandCheck(const std::vector<const RatingRow*>& rows, double least, double most, const std::string& goal,
                     bool showHighest) {
    // `rows` must not be empty, since both pointers are used after the loop; callers test for that
    // first.
    const RatingRow* lowest = nullptr;
    const RatingRow* highest = nullptr;
    bool holds = true;
    for (const RatingRow* row : rows) {
        if (!lowest || row->winRate < lowest->winRate) lowest = row;
        if (!highest || row->winRate > highest->winRate) highest = row;
        holds = holds && InBand(*row, least, most);
    }
    std::string found = "lowest " + RateWithInterval(*lowest) + " on " + lowest->level;
    if (showHighest) found += ", highest " + RateWithInterval(*highest) + " on " + highest->level;
    // Tells a pass that rests on the interval from one where the rates themselves are within the
    // band.
    if (holds && (lowest->winRate < least - 1e-9 || highest->winRate > most + 1e-9)) found += ", off the band within its interval";
    return Check(holds, goal, found);
}

}  // namespace

// A goal whose profile has no rows adds no line, so the number of lines varies with what was
// rated. The last line sums up the ones before it.
std::vector<CurveCheck> CheckCurve(const std::vector<RatingRow>& rows) {
    std::vector<CurveCheck> checks;
    if (HasProfile(rows, "straight")) {
        const RatingRow* worst = nullptr;
        for (const RatingRow& row : rows) {
            auto n = LevelNumber(row.level);
            // Only numbered levels below 2 are exempt; a level with a name of another form is
            // checked too.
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
            std::vector<const RatingRow*> within;
            for (const auto& [n, row] : novice) {
                if (n >= first && n <= last) within.push_back(row);
            }
            // No rated level in this range: no line, and BandCheck is not called with an empty
            // set.
            if (within.empty()) continue;
            checks.push_back(BandCheck(within, least, 1.0,
                                       "novice wins at least " + Percent(least) + " of Levels " + std::to_string(first) +
                                           "-" + std::to_string(last),
                                       false));
        }
    }
    // From Level11 a casual player wins most plays but not all, and every few levels gets one
    // easier than the one before: a rest after a climb.
    if (HasProfile(rows, "casual")) {
        auto casual = Numbered(rows, "casual");
        std::vector<const RatingRow*> from11;
        for (const auto& [n, row] : casual) {
            if (n >= 11) from11.push_back(row);
        }
        if (!from11.empty()) {
            checks.push_back(BandCheck(from11, 0.7, 0.95, "casual wins 70-95% of every level from Level11 on", true));
        }
        // `run` counts levels in a row without relief. At 100 plays each, Level11 to Level14 at
        // 90, 85, 80 and 92% count 1 and 2 for Level12 and Level13, then Level14 sets it back to
        // 0: the longest is 2, from Level12 to Level13.
        int longest = 0, run = 0;
        std::string from, to, runFrom;
        bool counted = false;
        for (size_t i = 1; i < casual.size(); ++i) {
            // Level12 is the first judged, against Level11. A level is compared only when the
            // number just before it was rated as well.
            if (casual[i].first < 12 || casual[i].first != casual[i - 1].first + 1) continue;
            counted = true;
            if (Relief(*casual[i - 1].second, *casual[i].second)) {
                run = 0;
                continue;
            }
            if (run++ == 0) runFrom = casual[i].second->level;
            // Only a longer run replaces the one kept, so of equal runs the first is named.
            if (run > longest) {
                longest = run;
                from = runFrom;
                to = casual[i].second->level;
            }
        }
        if (counted) {
            // Four levels without relief still hold, as the fifth can bring it.
            checks.push_back(Check(longest <= 4, "casual meets a relief level (10 points above the one before) at least every fifth level from Level12 on",
                                   longest == 0 ? "every level a relief"
                                                : "longest " + std::to_string(longest) + (longest == 1 ? " level" : " levels") + " without one, " + from +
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
        // The two extremes are enough: with the lowest median at 15 or more and the highest at 40
        // or less, every level lies between.
        checks.push_back(Check(poorest->medianDiamonds >= 15 && richest->medianDiamonds <= 40,
                               "every level pays an expert 15-40 diamonds",
                               "median " + Fixed(poorest->medianDiamonds, 0) + " on " + poorest->level + " to " +
                                   Fixed(richest->medianDiamonds, 0) + " on " + richest->level));
    }
    // The hardest levels, the tenth a casual player wins least, test a practised player too.
    if (HasProfile(rows, "expert") && HasProfile(rows, "casual")) {
        auto casual = Numbered(rows, "casual");
        // Puts the lowest win rates first; levels with equal rates keep the order they had.
        std::stable_sort(casual.begin(), casual.end(), [](const auto& a, const auto& b) { return a.second->winRate < b.second->winRate; });
        // A tenth rounded up: 25 levels leave 3, and a single level leaves 1.
        casual.resize((casual.size() + 9) / 10);
        std::vector<const RatingRow*> hardest;
        for (const auto& [n, row] : casual) {
            for (const RatingRow& e : rows) {
                // The rows are matched by level name; a hard level the expert was not rated on
                // drops out.
                if (e.profile == "expert" && e.level == row->level) hardest.push_back(&e);
            }
        }
        if (!hardest.empty()) {
            checks.push_back(BandCheck(hardest, 0.85, 0.97, "expert wins 85-97% of the hardest tenth of the levels", true));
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
    // Counted before the closing line is added, so that line does not count itself.
    int failing = 0;
    for (const CurveCheck& c : checks) failing += c.holds ? 0 : 1;
    if (checks.empty()) {
        // Holds but does not apply, so a caller can tell "nothing checked" from "all goals hold".
        checks.push_back({"CURVE no goal applies to the profiles rated", true, false});
    } else {
        checks.push_back({failing == 0 ? "CURVE all " + std::to_string(checks.size()) + " goals hold"
                                       : "CURVE " + std::to_string(failing) + " of " + std::to_string(checks.size()) +
                                             " goals fail",
                          failing == 0, true});
    }
    return checks;
}

// Numbered levels come before all other names, which follow in plain text order: Level2, Level10,
// Bonus.
bool LevelNameLess(const std::string& a, const std::string& b) {
    auto na = LevelNumber(a), nb = LevelNumber(b);
    if (na && nb) return *na < *nb;
    if (na || nb) return na.has_value();
    return a < b;
}

std::vector<std::string> ShippedLevelFiles() {
    std::vector<std::string> files;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(DefaultLevelsFolder(), ec)) {
        if (entry.path().extension() == ".json") files.push_back(entry.path().string());
    }
    // The directory is read in no set order, so the files are sorted by name without folder and
    // extension.
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        return LevelNameLess(std::filesystem::path(a).stem().string(), std::filesystem::path(b).stem().string());
    });
    return files;
}
