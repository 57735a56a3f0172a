// What a recorded or replayed run reads of the command line: the files it names, whether the run
// prints per-level lines, and the seed, start scene, screen, frame count and data folder that a
// replay takes over from its recording. The program's own options extend it.
#pragma once

#include <optional>
#include <string>

// The most frames a run may be asked for (--frames), and so the most a recording may say it ran.
constexpr long long kMostFrames = 1000000000;
// How long a replay runs on past the last thing its recording holds: ten minutes at 60 frames a
// second, far longer than any level takes to end by itself.
constexpr long long kReplayTailFrames = 36000;

struct ReplayOptions {
    std::optional<long long> frames;
    bool autopilot = false;
    std::string inputFile;
    unsigned long long seed = 0;
    std::string dataDir;
    int width = 540;
    int height = 960;
    std::string scene;   // start scene instead of the game's own
    bool debug = false;  // the developer's keys and the start menu's level picker
    std::string recordFile;     // the run is written here at its end, for --replay
    std::string replayFile;     // a recorded run to play again
    std::string recordLosses;   // a folder for one replay file per lost level
};
