#include "app/command_line.h"

#include <algorithm>
#include <charconv>

#include <CLI/CLI.hpp>

#include "app/data_commands.h"
#include "autoplay/steering.h"
#include "platform/text.h"

namespace {
bool ParseSize(const std::string& text, int& width, int& height) {
    auto x = text.find('x');
    if (x == std::string::npos) return false;
    try {
        size_t used = 0;
        int w = std::stoi(text.substr(0, x), &used);
        if (used != x) return false;
        std::string rest = text.substr(x + 1);
        int h = std::stoi(rest, &used);
        if (used != rest.size() || w < 64 || h < 64 || w > 8192 || h > 8192) return false;
        width = w;
        height = h;
        return true;
    } catch (...) {
        return false;
    }
}
// Every number argument that is not a whole number: one finite decimal number, read the way the
// game reads numbers everywhere. "nan" would otherwise pass every range check, and a run asked
// for "nan" seconds would never end.
const CLI::Validator kFiniteDecimal(
    [](std::string& text) -> std::string {
        if (TextToDouble(text)) return "";
        return "expected a finite decimal number, got " + QuoteForLine(text, 40);
    },
    "NUMBER");
// A seed is written as the whole number it is: "-1" would otherwise wrap round to the largest
// seed, and a number past 64 bits would quietly become it, so two different arguments would play
// the same run.
const CLI::Validator kSeedNumber(
    [](std::string& text) -> std::string {
        unsigned long long value = 0;
        const char* end = text.data() + text.size();
        auto [stop, error] = std::from_chars(text.data(), end, value);
        if (!text.empty() && error == std::errc() && stop == end) return "";
        return "expected a whole number from 0 to 18446744073709551615, got " + QuoteForLine(text, 40);
    },
    "UINT");
}  // namespace

ParseOutcome ParseCommandLine(int argc, char** argv, RunOptions& o) {
    CLI::App app{"Convoy: steer your car, grow a convoy, bring the passengers home.", "convoy"};
    app.set_version_flag("--version", std::string("convoy ") + CONVOY_VERSION);
    auto* headlessOpt = app.add_flag("--headless", o.headless, "No window; simulated clock");
    app.add_flag("--extract-frames", o.extractFrames,
                 "With --headless: still build each frame's canvas and 3D view, then drop them")
        ->needs(headlessOpt);
    long long frames = 0;
    double seconds = 0;
    int levels = 0;
    auto* framesOpt = app.add_option("--frames", frames, "Stop after N frames")->check(CLI::Range(1LL, 1000000000LL));
    auto* secondsOpt = app.add_option("--seconds", seconds, "Stop after S simulated seconds")
                           ->check(kFiniteDecimal)
                           ->check(CLI::Range(0.001, 1e7));
    framesOpt->excludes(secondsOpt);
    auto* autopilotOpt = app.add_flag("--autopilot", o.autopilot, "A bot steers the car");
    auto* inputOpt = app.add_option("--input", o.inputFile, "Scripted pointer and key events, one per line: frame event args")
        ->check(CLI::ExistingFile);
    auto* seedOpt = app.add_option("--seed", o.seed, "The engine random seed")->check(kSeedNumber);
    auto* dataDirOpt = app.add_option("--data-dir", o.dataDir, "The persistent data folder");
    app.add_option("--assets", o.assetsDir, "The folder of levels, level groups and service settings")
        ->check(CLI::ExistingDirectory);
    auto* logOpt = app.add_option("--log", o.logFile, "Write the engine log as JSON lines to FILE");
    app.add_flag("--verbose", o.verbose, "Information lines on stderr too (default: warnings and errors)");
    app.add_flag("--debug", o.debug,
                 "The developer's keys (W wins, Space resets the level, D knocks a part off, K and L add parts) "
                 "and the start menu's level picker");
    app.add_option("--screenshot", o.screenshot, "Save the last frame as a PNG at exit (window backend)");
    auto* levelsOpt = app.add_option("--levels", levels, "With --autopilot: stop after N levels have ended")
                          ->check(CLI::Range(1, 1000000));
    std::string size;
    auto* sizeOpt = app.add_option("--size", size, "Window or screen size, WxH (default 540x960)");
    app.add_flag("--fullscreen", o.fullscreen, "Fullscreen window");
    bool noAntialias = false;
    app.add_flag("--no-antialias", noAntialias, "Window: leave the 3D scene's edges unsmoothed (a little faster)");
    auto* sceneOpt = app.add_option("--scene", o.scene, "Start in this scene instead of the start menu");
    app.add_option("--record", o.recordFile, "Write the run to FILE: its start state and every input, for --replay");
    app.add_option("--trace", o.traceFile,
                   "Write FILE as CSV, a line a frame while a level is driven: frame, pointer, car x and z, the nearest "
                   "obstacle ahead (to fit the bots to recorded plays: --replay FILE --trace OUT.csv)");
    auto* lossesOpt = app.add_option("--record-losses", o.recordLosses,
                                     "Write each lost level's run into DIR, one replay file a level");
    // A replay brings its own seed, start scene, screen and input.
    app.add_option("--replay", o.replayFile, "Play a recorded run again, exactly (in a scratch data folder)")
        ->excludes(autopilotOpt, inputOpt, seedOpt, sizeOpt, sceneOpt, lossesOpt);
    app.add_option("--check-level", o.checkLevels, "Check level files' fields and playability, warn of levels won without steering or never won, and exit (2 on the first bad one)");
    app.add_flag("--show-data", o.showData,
                 "Print the stored settings, the local data file and the consent flags as JSON, then exit");
    auto* setLocalOpt = app.add_option("--set-local", o.setLocal,
                                       "Write one integer into the local data file, then exit")
                            ->type_name("KEY=INT");

    std::vector<std::string> profiles;
    auto* profileOpt = app.add_option("--profile", profiles,
                                      "Who steers: oracle, novice, casual, expert or straight (with --autopilot one, "
                                      "with --rate-levels one or more)")
                           ->delimiter(',');
    auto* rateOpt = app.add_option("--rate-levels", o.rateFiles,
                                   "Play level files headless (every shipped level when none is named) and rate them")
                        ->expected(0, -1);
    auto* seedsOpt = app.add_option("--seeds", o.seeds, "With --rate-levels, --check-level or --make-level: plays per level and profile (default 20)")
                         ->check(CLI::Range(1, 10000));
    auto* jsonOpt = app.add_flag("--json", o.json, "With --rate-levels: the rating as JSON");
    auto* plotOpt = app.add_option("--plot", o.plot, "With --rate-levels: draw the win rates into an SVG file");
    auto* jobsOpt = app.add_option("--jobs", o.jobs,
                                   "With --rate-levels or --check-level: plays at once (default: one per processor this run may use)")
                        ->check(CLI::Range(1, 256));

    std::vector<std::string> makeFile;
    auto* makeOpt = app.add_option("--make-level", makeFile,
                                   "Make a level file from the road patterns (--seed, --difficulty), check it and rate it")
                        ->expected(0, 1);
    auto* difficultyOpt = app.add_option("--difficulty", o.difficulty,
                                         "With --make-level: from 1 (a first level) to about 40 (the hardest shipped)")
                              ->check(CLI::Range(1.0, 60.0));

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return {false, 0, app.help(), false};
    } catch (const CLI::CallForVersion&) {
        return {false, 0, std::string("convoy ") + CONVOY_VERSION, false};
    } catch (const CLI::ParseError& e) {
        // The library repeats the argument as it was typed, line breaks and all.
        return {false, 2, "convoy: " + EscapeForLine(e.what(), 300) + " (see convoy --help)", true};
    }
    // An empty name would quietly mean the default folder, or no log at all.
    if (dataDirOpt->count() && o.dataDir.empty()) return {false, 2, "convoy: --data-dir: the folder name is empty", true};
    if (logOpt->count() && o.logFile.empty()) return {false, 2, "convoy: --log: the file name is empty", true};
    o.antialias = !noAntialias;
    if (framesOpt->count()) o.frames = frames;
    if (secondsOpt->count()) o.seconds = seconds;
    if (levelsOpt->count()) {
        if (!o.autopilot) return {false, 2, "convoy: --levels needs --autopilot", true};
        o.levels = levels;
    }
    o.rateLevels = rateOpt->count() > 0;
    // The option given alone reads as one empty name.
    std::erase(o.rateFiles, std::string());
    o.makeLevel = makeOpt->count() > 0;
    if (o.makeLevel && !makeFile.empty()) o.makeLevelFile = makeFile.front();
    if (difficultyOpt->count() && !o.makeLevel) return {false, 2, "convoy: --difficulty needs --make-level", true};
    if (seedsOpt->count() && !o.rateLevels && !o.makeLevel && o.checkLevels.empty()) {
        return {false, 2, "convoy: --seeds needs --rate-levels, --check-level or --make-level", true};
    }
    if (jobsOpt->count() && !o.rateLevels && o.checkLevels.empty()) {
        return {false, 2, "convoy: --jobs needs --rate-levels or --check-level", true};
    }
    for (auto* only : {jsonOpt, plotOpt}) {
        if (only->count() && !o.rateLevels) return {false, 2, "convoy: " + only->get_name() + " needs --rate-levels", true};
    }
    if (profileOpt->count()) {
        const auto& known = SteeringPolicyNames();
        for (const std::string& name : profiles) {
            if (std::find(known.begin(), known.end(), name) == known.end()) {
                std::string list;
                for (const std::string& k : known) list += (list.empty() ? "" : ", ") + k;
                return {false, 2, "convoy: --profile: no profile named " + QuoteForLine(name) + " (there are " + list + ")", true};
            }
        }
        if (o.rateLevels) {
            o.rateProfiles = profiles;
        } else if (!o.autopilot) {
            return {false, 2, "convoy: --profile needs --autopilot or --rate-levels", true};
        } else if (profiles.size() != 1) {
            return {false, 2, "convoy: --profile: the autopilot steers with one profile", true};
        } else {
            o.profile = profiles.front();
        }
    }
    std::string localKey;
    int localValue = 0;
    if (setLocalOpt->count() && !ParseLocalAssignment(o.setLocal, localKey, localValue)) {
        return {false, 2,
                "convoy: --set-local: expected KEY=INTEGER such as gold=25 (a 32-bit integer), got " + QuoteForLine(o.setLocal),
                true};
    }
    if (!size.empty() && !ParseSize(size, o.width, o.height)) {
        return {false, 2, "convoy: --size: expected WIDTHxHEIGHT such as 540x960, got " + QuoteForLine(size), true};
    }
    return {true, 0, "", false};
}
