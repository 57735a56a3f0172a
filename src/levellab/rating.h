// Level rating: every level played headless by players of several profiles, several seeds each,
// summed up per level and profile, and the difficulty curve across the shipped levels checked.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "content/level_file.h"

// One play of one level.
struct RatedPlay {
    bool finished = false;   // false: the level did not end within its time (a stuck car)
    bool won = false;
    double seconds = 0;      // from the level's load to its end
    int diamonds = 0;        // earned: those on the road and the passengers' at the finish
    int gemsTaken = 0;
    int gemsPlaced = 0;
    int parts = 0;           // across the chain at the finish
    int knockOffs = 0;
    float endZ = 0;          // where the car was when the level was decided
    bool lossUnwritten = false;   // lost, and its loss file could not be written
};

// Where a lost play is kept for --replay: the file to write and the text of the level file played.
struct LossFile {
    std::string path;
    std::string levelText;
};

// Plays `level` once with `profile` on `seed`, headless, in the running game's main scene, after
// a lead-in that puts the level's start at a different game time for each seed. Needs no engine
// running and leaves none; stored settings go to `dataFolder`. With `loss`, a lost play is
// written there as a replay file.
RatedPlay PlayRatedLevel(const LevelDescription& level, const std::string& profile, unsigned long long seed,
                         const std::string& dataFolder, const LossFile* loss = nullptr);

// How one profile did on one level.
struct RatingRow {
    std::string level;
    std::string profile;
    int plays = 0;
    int wins = 0;
    int unfinished = 0;
    double winRate = 0;             // 0 … 1
    double medianSeconds = 0;       // of the wins; 0 without one
    double gemsTaken = 0;           // per play
    int gemsPlaced = 0;
    double medianDiamonds = 0;      // earned per play
    double parts = 0;               // at the finish, per win
    double knockOffs = 0;           // per play
    std::optional<int> lossZ;       // the z where most losses happened
};

RatingRow SumUp(const std::string& level, const std::string& profile, const std::vector<RatedPlay>& plays);

// One line of the curve summary: what was asked, what was found, and whether it holds.
struct CurveCheck {
    std::string line;   // "CURVE …"
    bool holds = true;
    bool applies = true;  // false when the rated levels or profiles do not cover it
};
std::vector<CurveCheck> CheckCurve(const std::vector<RatingRow>& rows);

void WriteRatingTable(std::ostream& out, const std::vector<RatingRow>& rows);
void WriteRatingJson(std::ostream& out, const std::vector<RatingRow>& rows, const std::vector<CurveCheck>& curve,
                     int seeds);
// A small picture of win rate per level, one line per profile.
std::string RatingPlot(const std::vector<RatingRow>& rows);

struct RatingRequest {
    std::vector<std::string> files;      // empty: every shipped level
    int seeds = 20;
    std::vector<std::string> profiles;   // empty: every people profile
    bool json = false;
    std::string plot;                    // SVG file to write
    int jobs = 0;                        // plays at once; 0: one per processor this process may use
    std::string recordLosses;            // a folder for one replay file per lost play
};

// The whole `--rate-levels` run. Returns the exit code; reports go to `out`, progress and errors
// to `err`.
int RateLevels(const RatingRequest& request, std::ostream& out, std::ostream& err);

// The whole `--check-level` run: each file's structure and playability (the first bad file ends
// it with exit 2), then plays that warn of a level won without steering or never won by a novice.
int CheckLevels(const std::vector<std::string>& files, int seeds, int jobs, std::ostream& out, std::ostream& err);

// The whole `--make-level` run: a level from the road patterns written to `file` (standard output
// when empty), checked, and rated with every people profile; the rating goes to `out`, or to
// `err` when the level itself went to standard output.
int MakeLevelFile(unsigned long long seed, float difficulty, const std::string& file, int seeds, std::ostream& out,
                  std::ostream& err);

// The level files the game ships, in level order (Level2 before Level10).
std::vector<std::string> ShippedLevelFiles();
// Level2 before Level10: names compared by their numbers where they hold digits.
bool LevelNameLess(const std::string& a, const std::string& b);
