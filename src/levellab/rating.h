// Level rating: the plays of each level and profile summed up, and the difficulty curve across
// the numbered levels checked against what the game sets out to be.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "levellab/rated_play.h"
#include "levellab/win_interval.h"

// How one profile did on one level.
struct RatingRow {
    std::string level;
    std::string profile;
    int plays = 0;
    int wins = 0;
    int unfinished = 0;
    double winRate = 0;             // 0 … 1
    WinInterval winInterval;        // where the true rate lies, at 95 %, after this many plays
    double medianSeconds = 0;       // of the wins; 0 without one
    double gemsTaken = 0;           // per play
    int gemsPlaced = 0;
    double medianDiamonds = 0;      // earned per play
    double parts = 0;               // at the finish, per win
    double knockOffs = 0;           // per play
    std::optional<int> lossZ;       // the z where most losses happened
};

RatingRow SumUp(const std::string& level, const std::string& profile, const std::vector<RatedPlay>& plays);

// The plays a level and profile are rated with for the curve's goals. A goal holds when the win
// rate is within its band; rated with fewer plays, when the rate's 95 % interval reaches the band.
constexpr int kCurvePlays = 100;

// One line of the curve summary: what was asked, what was found, and whether it holds.
struct CurveCheck {
    std::string line;   // "CURVE …"
    bool holds = true;
    bool applies = true;  // false when the rated levels or profiles do not cover it
};
std::vector<CurveCheck> CheckCurve(const std::vector<RatingRow>& rows);

// The level files the game ships, in level order (Level2 before Level10).
std::vector<std::string> ShippedLevelFiles();
// Level2 before Level10: names compared by their numbers where they hold digits.
bool LevelNameLess(const std::string& a, const std::string& b);
// The number in a level's name ("Level12": 12); none for a name of another form.
std::optional<int> LevelNumber(const std::string& name);

// How the rating writes numbers: a rate as a whole percentage ("95%"), a value to `decimals` places.
namespace rating {
std::string Percent(double rate);
// A 95 % interval as whole percentages: "62-79%".
std::string PercentRange(const WinInterval& interval);
std::string Fixed(double value, int decimals);
}  // namespace rating
