/*
 * Turns the arguments into a RunOptions, or into a ParseOutcome that tells main what to print and
 * which code to exit with. The options are declared first, bound to fields of the RunOptions or to
 * local variables, and app.parse then fills them and applies the validators and the needs and
 * excludes rules. What the parser cannot express comes after it: options that depend on a mode,
 * profile names, the KEY=INT text and the screen size. The first failure returns at once with code
 * 2, perhaps with the RunOptions partly filled, so it is to be used only when `run` is true.
 */
#include "app/command_line.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <functional>

#include <CLI/CLI.hpp>

#include "app/data_commands.h"
#include "app/program_text.h"
#include "autoplay/steering.h"
#include "platform/text.h"

namespace {
// Reads "540x960" as 540 and 960. The outputs are written only once both numbers have passed, so a
// refused text leaves the caller's size as it was.
bool ParseSize(const std::string& text, int& width, int& height) {
    auto x = text.find('x');
    if (x == std::string::npos) return false;
    try {
        // std::stoi stops quietly at the first character that is no digit, so `used` must cover
        // the whole piece. In "54a0x960" the first piece is four characters long but only 2 are
        // read, and the text is refused.
        size_t used = 0;
        int w = std::stoi(text.substr(0, x), &used);
        if (used != x) return false;
        std::string rest = text.substr(x + 1);
        int h = std::stoi(rest, &used);
        // Both sides must lie from 64 to 8192, ends included. A second 'x' fails here too: for
        // "540x960x2" the rest is "960x2", of which stoi reads 3 of 5 characters.
        if (used != rest.size() || w < 64 || h < 64 || w > 8192 || h > 8192) return false;
        width = w;
        height = h;
        return true;
    } catch (...) {
        // std::stoi throws when there is no number, as in "x960", or when it does not fit an int;
        // both count as a bad size.
        return false;
    }
}
// Every number argument goes through here: one finite decimal number, read the way the game
// reads numbers everywhere, within its range. Whole numbers are plain decimal digits, so "010" is
// ten (not eight) and "0x10", "-1" or "1e3" are refused; "nan" would otherwise pass every range
// check, and a run asked for "nan" seconds would never end. The text is handed on in its plain
// spelling, so the parser's own conversion cannot read it otherwise.
CLI::Validator Number(std::function<bool(std::string&)> read, const std::string& expected) {
    return CLI::Validator(
        [read, expected](std::string& text) -> std::string {
            if (read(text)) return "";
            return "expected " + expected + ", got " + QuoteForLine(text, 40);
        },
        "");
}
CLI::Validator WholeNumber(unsigned long long lowest, unsigned long long highest) {
    return Number(
        [=](std::string& text) {
            unsigned long long value = 0;
            const char* end = text.data() + text.size();
            // std::from_chars takes no sign for an unsigned type, skips no spaces and reports
            // overflow as an error; `stop != end` refuses trailing characters, as in "12a".
            auto [stop, error] = std::from_chars(text.data(), end, value);
            if (text.empty() || error != std::errc() || stop != end || value < lowest || value > highest) return false;
            // This rewrite reaches the parser only when the validator is attached with transform,
            // since check works on a copy. "007" is handed on as "7".
            text = std::to_string(value);
            return true;
        },
        "a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest));
}
// The text is not rewritten, so check is enough to attach this one. Both ends of the range are
// allowed.
CLI::Validator DecimalNumber(double lowest, double highest) {
    return Number(
        [=](std::string& text) {
            auto value = TextToDouble(text);
            return value && *value >= lowest && *value <= highest;
        },
        "a decimal number from " + DoubleToText(lowest) + " to " + DoubleToText(highest));
}
// Every name argument: an empty one would quietly mean the default, or nothing at all.
const CLI::Validator kName(
    [](std::string& text) -> std::string { return text.empty() ? "the name is empty" : ""; }, "");
std::string VersionLine() { return std::string("convoy ") + CONVOY_VERSION + " (commit " + kProgramCommit + ")"; }
}  // namespace

ParseOutcome ParseCommandLine(int argc, char** argv, RunOptions& o) {
    CLI::App app{"Convoy: steer your car, grow a convoy, bring the passengers home.", "convoy"};
    app.set_version_flag("--version", VersionLine());
    auto* headlessOpt = app.add_flag("--headless", o.headless, "No window; simulated clock");
    app.add_flag("--extract-frames", o.extractFrames,
                 "With --headless: still build each frame's canvas and 3D view, then drop them")
        ->needs(headlessOpt);
    // These limits go into locals first: in the RunOptions an unset optional means no limit, so
    // they are copied over after parsing, and only if the option was given. Every local bound to
    // an option must live until app.parse has run.
    long long frames = 0;
    double seconds = 0;
    int levels = 0;
    auto* framesOpt = app.add_option("--frames", frames, "Stop after N frames")->transform(WholeNumber(1, kMostFrames));
    auto* secondsOpt = app.add_option("--seconds", seconds, "Stop after S simulated seconds")
                           ->check(DecimalNumber(0.001, 1e7));
    // Exclusion works both ways, so the order of the two on the command line does not matter.
    framesOpt->excludes(secondsOpt);
    auto* autopilotOpt = app.add_flag("--autopilot", o.autopilot, "A bot steers the car");
    auto* inputOpt = app.add_option("--input", o.inputFile, "Scripted pointer and key events, one per line: frame event args")
        ->check(kName)
        ->check(CLI::ExistingFile);
    auto* seedOpt = app.add_option("--seed", o.seed, "The engine random seed")->transform(WholeNumber(0, ~0ULL));
    app.add_option("--data-dir", o.dataDir, "The persistent data folder")->check(kName);
    auto* assetsOpt = app.add_option("--assets", o.assetsDir, "The folder of levels, level groups and service settings")
        ->check(kName)
        ->check(CLI::ExistingDirectory);
    app.add_option("--log", o.logFile, "Write the engine log as JSON lines to FILE")->check(kName);
    app.add_flag("--verbose", o.verbose, "Information lines on stderr too (default: warnings and errors)");
    app.add_flag("--debug", o.debug,
                 "The developer's keys (W wins, Space resets the level, D knocks a part off, K and L add parts) "
                 "and the start menu's level picker");
    auto* screenshotOpt = app.add_option("--screenshot", o.screenshot, "Save the last frame as a PNG at exit (window backend)")
                              ->check(kName);
    auto* levelsOpt = app.add_option("--levels", levels, "With --autopilot: stop after N levels have ended")
                          ->transform(WholeNumber(1, 1000000));
    // Kept as text here and split by ParseSize at the end; while it is empty, the width and height
    // keep their defaults.
    std::string size;
    auto* sizeOpt = app.add_option("--size", size, "Window or screen size, WxH (default 540x960)");
    auto* fullscreenOpt = app.add_flag("--fullscreen", o.fullscreen, "Fullscreen window");
    bool noAntialias = false;
    app.add_flag("--no-antialias", noAntialias, "Window: leave the 3D scene's edges unsmoothed (a little faster)");
    auto* sceneOpt = app.add_option("--scene", o.scene, "Start in this scene instead of the start menu")->check(kName);
    auto* recordOpt = app.add_option("--record", o.recordFile, "Write the run to FILE: its start state and every input, for --replay")
                          ->check(kName);
    app.add_option("--trace", o.traceFile,
                   "Write FILE as CSV, a line a frame while a level is driven: frame, pointer, car x and z, the nearest "
                   "obstacle ahead (to fit the bots to recorded plays: --replay FILE --trace OUT.csv)")
        ->check(kName);
    auto* lossesOpt = app.add_option("--record-losses", o.recordLosses,
                                     "Write each lost level's run into DIR, one replay file a level")
                          ->check(kName);
    // A replay brings its own seed, start scene, screen and input.
    app.add_option("--replay", o.replayFile, "Play a recorded run again, exactly (in a scratch data folder)")
        ->check(kName)
        ->excludes(autopilotOpt, inputOpt, seedOpt, sizeOpt, sceneOpt, lossesOpt, recordOpt);
    // A recording carries the shipped levels' names, not a level file from elsewhere.
    app.add_option("--level", o.levelFile, "Play this one level file")
        ->check(kName)
        ->check(CLI::ExistingFile)
        ->excludes(sceneOpt, recordOpt, lossesOpt, "--replay");
    app.add_option("--check-level", o.checkLevels, "Check level files' fields and playability, warn of levels won without steering or never won, and exit (2 on the first bad one)")
        ->check(kName);
    app.add_flag("--show-data", o.showData,
                 "Print the stored settings, the local data file and the consent flags as JSON, then exit");
    // Stored as typed. The form is checked after parsing, and the writing is left to SetLocal in
    // main.
    auto* setLocalOpt = app.add_option("--set-local", o.setLocal,
                                       "Write one integer into the local data file, then exit")
                            ->type_name("KEY=INT");

    std::vector<std::string> profiles;
    // The delimiter splits "novice,expert" into two names. How many are allowed depends on the
    // mode, so that is settled after parsing.
    auto* profileOpt = app.add_option("--profile", profiles,
                                      "Who steers: oracle, novice, casual, expert or straight (with --autopilot one, "
                                      "with --rate-levels one or more)")
                           ->delimiter(',');
    // Takes no file or any number of them. The list alone cannot tell "given without files" from
    // "not given", so the mode is set from the option's count.
    auto* rateOpt = app.add_option("--rate-levels", o.rateFiles,
                                   "Play level files headless (every shipped level when none is named) and rate them")
                        ->expected(0, -1);
    auto* seedsOpt = app.add_option("--seeds", o.seeds, "With --rate-levels, --check-level or --make-level: plays per level and profile (default 20)")
                         ->transform(WholeNumber(1, 10000));
    auto* jsonOpt = app.add_flag("--json", o.json, "With --rate-levels: the rating as JSON");
    auto* plotOpt = app.add_option("--plot", o.plot, "With --rate-levels: draw the win rates into an SVG file")->check(kName);
    // The field's default of 0 stands for one play per processor; the range starts at 1, so 0
    // cannot be typed.
    auto* jobsOpt = app.add_option("--jobs", o.jobs,
                                   "With --rate-levels or --check-level: plays at once (default: one per processor this run may use)")
                        ->transform(WholeNumber(1, 256));

    std::vector<std::string> makeFile;
    auto* makeOpt = app.add_option("--make-level", makeFile,
                                   "Make a level file from the road patterns (--seed, --difficulty), check it and rate it")
                        ->expected(0, 1);
    auto* difficultyOpt = app.add_option("--difficulty", o.difficulty,
                                         "With --make-level: from 1 (a first level) to about 40 (the hardest shipped)")
                              ->check(DecimalNumber(1, 60));

    try {
        // Help and version requests arrive as exceptions derived from ParseError, so their
        // handlers must stand before the general one, or they would end as errors with code 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // The descriptions given to add_option do not feed this text, so a new option has to be
        // described in kHelpText as well.
        return {false, 0, kHelpText, false};
    } catch (const CLI::CallForVersion&) {
        return {false, 0, VersionLine(), false};
    } catch (const CLI::ParseError& e) {
        // The library repeats the argument as it was typed, line breaks and all.
        return {false, 2, "convoy: " + EscapeForLine(e.what(), 300) + " (see convoy --help)", true};
    }
    // A window's choices mean nothing without one.
    for (auto* windowOnly : {screenshotOpt, fullscreenOpt}) {
        // This concerns a headless run that was asked for. When main falls back to headless later,
        // for lack of a display or window, the run goes on and a wanted screenshot merely gets a
        // notice.
        if (o.headless && windowOnly->count()) {
            return {false, 2, "convoy: " + windowOnly->get_name() + " needs the window, which a headless run has not", true};
        }
    }
    // Levels come from the folder's levels/Level1.json on: without it the road would stay empty.
    if (assetsOpt->count()) {
        std::error_code ec;
        // With the error code passed in, a path that cannot be examined yields false instead of
        // throwing, and gets the same message.
        if (!std::filesystem::is_regular_file(std::filesystem::path(o.assetsDir) / "levels" / "Level1.json", ec)) {
            return {false, 2, "convoy: --assets: " + QuoteForLine(o.assetsDir) + " holds no levels/Level1.json file", true};
        }
    }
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
    // Without a file name the path stays empty, which sends the level to standard output.
    if (o.makeLevel && !makeFile.empty()) o.makeLevelFile = makeFile.front();
    // The field already holds a default, so only the option's count shows whether the user gave a
    // difficulty. The checks on seeds and jobs below use the count for the same reason.
    if (difficultyOpt->count() && !o.makeLevel) return {false, 2, "convoy: --difficulty needs --make-level", true};
    if (seedsOpt->count() && !o.rateLevels && !o.makeLevel && o.checkLevels.empty()) {
        return {false, 2, "convoy: --seeds needs --rate-levels, --check-level or --make-level", true};
    }
    // Unlike --seeds, --jobs does not go with --make-level: main hands MakeLevelFile no job count.
    if (jobsOpt->count() && !o.rateLevels && o.checkLevels.empty()) {
        return {false, 2, "convoy: --jobs needs --rate-levels or --check-level", true};
    }
    for (auto* only : {jsonOpt, plotOpt}) {
        if (only->count() && !o.rateLevels) return {false, 2, "convoy: " + only->get_name() + " needs --rate-levels", true};
    }
    if (profileOpt->count()) {
        const auto& known = SteeringPolicyNames();
        // Every name is checked before the mode is looked at, so an unknown profile is reported
        // first even when --profile itself does not belong to the run.
        for (const std::string& name : profiles) {
            if (std::find(known.begin(), known.end(), name) == known.end()) {
                std::string list;
                for (const std::string& k : known) list += (list.empty() ? "" : ", ") + k;
                return {false, 2, "convoy: --profile: no profile named " + QuoteForLine(name) + " (there are " + list + ")", true};
            }
        }
        // Rating wins when --autopilot is given too: the whole list goes to the rating and the
        // autopilot's single profile keeps its default.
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
    // The key and value are thrown away; the split is done here to refuse a bad assignment before
    // any work starts. Testing the count also catches an empty text, which main would take as the
    // option not being given.
    if (setLocalOpt->count() && !ParseLocalAssignment(o.setLocal, localKey, localValue)) {
        return {false, 2,
                "convoy: --set-local: expected KEY=INTEGER such as gold=25 (a 32-bit integer), got " + QuoteForLine(o.setLocal),
                true};
    }
    if (!size.empty() && !ParseSize(size, o.width, o.height)) {
        return {false, 2, "convoy: --size: expected WIDTHxHEIGHT such as 540x960, got " + QuoteForLine(size), true};
    }
    // Success means the arguments fit together. Main still checks the output paths, the script's
    // content and whether the start scene exists.
    return {true, 0, "", false};
}
