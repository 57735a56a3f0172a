// One rated play: a level played once, headless, by one steering profile on one seed, in the
// running game's main scene as a player meets it, and what came of it.
#pragma once

#include <string>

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

// What the game makes once per run (its synthesised sounds, the first scene builds), made by a
// short play of `level`, so that plays forked after it do not make it again.
void WarmUpRatedPlays(const LevelDescription& level, const std::string& profile, const std::string& dataFolder);
