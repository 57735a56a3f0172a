// The convoy command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct RunOptions {
    bool headless = false;
    std::optional<long long> frames;
    std::optional<double> seconds;
    bool autopilot = false;
    std::string inputFile;
    unsigned long long seed = 0;
    std::string dataDir;
    std::string assetsDir;   // the game's read-only files instead of the built-in folder
    std::string logFile;
    bool verbose = false;     // information lines on stderr too
    std::string screenshot;
    std::optional<int> levels;
    int width = 540;
    int height = 960;
    bool fullscreen = false;
    bool antialias = true;   // the window smooths the 3D scene's edges
    std::string scene;   // start scene instead of the game's own
    std::string recordFile;     // the run is written here at its end, for --replay
    std::string replayFile;     // a recorded run to play again
    std::string recordLosses;   // a folder for one replay file per lost level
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
};

struct ParseOutcome {
    bool run = false;      // false: exit with `exitCode` after printing `message`
    int exitCode = 0;
    std::string message;
    bool toStderr = false;
};

ParseOutcome ParseCommandLine(int argc, char** argv, RunOptions& options);
