// The level lab's commands: --rate-levels, --check-level and --make-level, each a whole run
// from its files to its report and exit code. Their plays spread over worker processes.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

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
