// The convoy command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "replay/replay_options.h"

// The frame count, seed, screen, start scene, data folder and recording files sit in the replay's
// options, which a replay takes over before the run starts.
struct RunOptions : ReplayOptions {
    bool headless = false;
    std::string levelFile;   // one level file to play, as the first level
    bool extractFrames = false;  // headless: build what a window would draw, then drop it
    std::optional<double> seconds;
    std::string assetsDir;   // the game's read-only files instead of the built-in folder
    std::string logFile;
    bool verbose = false;     // information lines on stderr too
    std::string screenshot;
    std::optional<int> levels;
    bool fullscreen = false;
    bool antialias = true;   // the window smooths the 3D scene's edges
    bool showData = false;   // print the data folder's contents and exit
    std::string setLocal;    // KEY=INT into the local data file, then exit
    std::vector<std::string> checkLevels;  // level files to check, then exit
    std::string profile = "oracle";        // who steers with --autopilot
    bool rateLevels = false;               // rate level files (all shipped ones when none is named), then exit
    std::vector<std::string> rateFiles;
    int seeds = 20;
    std::vector<std::string> rateProfiles;
    bool json = false;
    std::string plot;
    int jobs = 0;
    bool makeLevel = false;                // make a level from the road patterns, check and rate it
    std::string makeLevelFile;             // where it goes; empty: standard output
    float difficulty = 10;
    std::string traceFile;                 // a CSV line a frame of each driven level
};

struct ParseOutcome {
    bool run = false;      // false: exit with `exitCode` after printing `message`
    int exitCode = 0;
    std::string message;
    bool toStderr = false;
};

ParseOutcome ParseCommandLine(int argc, char** argv, RunOptions& options);
