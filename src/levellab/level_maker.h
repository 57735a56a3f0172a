// The level maker: levels strung together from a vocabulary of road patterns, harder ones as the
// difficulty rises, for a designer to rate and hand-tune. The same seed and difficulty make the
// same level.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/level_file.h"

enum class RoadPattern {
    Rest,             // road parts and diamonds, nothing in the way
    Slalom,           // kerbs on alternate sides, road parts in the open lane
    NarrowGate,       // a row with one gap, diamonds through it
    MovingGate,       // a swinging obstacle to time
    StaggeredKerbs,   // deep kerbs from both sides, close together
    DiamondTrail,     // diamonds through a tight channel beside a safe lane
    ChainBreaker,     // rows of cylinders, each with one gap: a miss costs many parts
    SlidingBlock,     // a block sliding across the road, a road part beyond it
    WreckingBall,     // a ball swinging across the road under a gantry
    BarrierGate,      // a gate's arm over a lane of road parts, up and down in turn
    LaneChoice,       // a wall down the road: road parts on one side, diamonds on the other
    Narrowing,        // the road closes in to a gap, diamonds down the middle of it
};
const char* RoadPatternName(RoadPattern pattern);

struct MadeLevel {
    LevelDescription level;
    std::vector<RoadPattern> patterns;  // in the order the road meets them
};

// `difficulty` runs from 1 (the first levels) to about 40 (the hardest the game ships) and on.
MadeLevel MakeLevel(uint64_t seed, float difficulty, const std::string& name = "Made");

// A level as its file holds it: items on one line at even steps written as rows.
std::string LevelFileText(const LevelDescription& level);
