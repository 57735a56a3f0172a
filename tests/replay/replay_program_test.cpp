// Recording and replaying as a person runs them: the convoy program itself, one run recorded,
// played again from the file, and compared line for line and byte for byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "content/level_file.h"
#include "convoy_program.h"
#include "levellab/rated_play.h"
#include "platform/files.h"
#include "replay/replay_options.h"
#include "replay/run_recording.h"
#include "storage/temp_data_folder.h"

namespace {
std::string Read(const std::string& path) {
    std::string text;
    Files::ReadAll(path, text);
    return text;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The program's own lines on stderr, apart from the log's.
std::vector<std::string> ConvoyLines(const std::string& err) {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(err)) {
        if (line.rfind("convoy:", 0) == 0) lines.push_back(line);
    }
    return lines;
}

class Replays : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Files::Exists(ConvoyProgram())) GTEST_SKIP() << "the convoy program is not built";
        // Where a run without --data-dir would keep the player's data, and the temporary folder.
        Files::CreateFolders(File("home"));
        Files::CreateFolders(File("tmp"));
    }

    std::string File(const std::string& name) const { return folder_.File(name); }

    // Runs convoy with `args`; HOME, XDG_DATA_HOME and TMPDIR point into the test's folder.
    ProgramOutcome Convoy(const std::string& args) {
        return RunConvoy(folder_.Path(), args,
                         "HOME='" + File("home") + "' XDG_DATA_HOME='" + File("home") + "' TMPDIR='" + File("tmp") + "'");
    }

    // A fresh data folder for one run.
    std::string Data(const std::string& name) const { return " --data-dir '" + File("data-" + name) + "'"; }

    // The autopilot's run of one level, recorded: its input serves as a script too.
    ProgramOutcome RecordAutopilot(const std::string& file, int levels, int seed) {
        return Convoy("--headless --autopilot --levels " + std::to_string(levels) + " --seed " + std::to_string(seed) +
                      Data(file) + " --record '" + File(file) + "' --log '" + File(file + ".jsonl") + "'");
    }

    // The file with its text changed and its end line made whole again.
    std::string Rewritten(const std::string& file, const std::string& from, const std::string& to) {
        std::string text = Read(File(file));
        text = text.substr(0, text.rfind("#: end "));
        auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        std::string end = Lines(Read(File(file))).back();
        long long endFrame = std::stoll(end.substr(std::string("#: end ").size()));
        std::string path = File("rewritten-" + file);
        Files::WriteAtomic(path, SealRecording(text, endFrame));
        return path;
    }

    bool NothingLeftBehind() const {
        return std::filesystem::is_empty(File("home")) && std::filesystem::is_empty(File("tmp"));
    }

    TempDataFolder folder_;
};

// A replay ended from outside while it plays: an interrupt or a termination takes its scratch
// folder (and the recorded device id in it) with it; a kill that nothing can catch leaves it until
// the next replay starts.
TEST_F(Replays, AReplayEndedFromOutsideLeavesNoScratchFolderPastTheNextStart) {
    ASSERT_EQ(RecordAutopilot("long.replay", 3, 1).code, 0);
    const std::string tmp = File("tmp");
    auto scratchFolders = [&] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(tmp)) n += e.path().filename().string().rfind("convoy-replay-", 0) == 0;
        return n;
    };
    // Its owner mark is made once the folder is known to the signals' handler.
    auto scratchOwned = [&] {
        for (const auto& e : std::filesystem::directory_iterator(tmp)) {
            if (e.path().filename().string().rfind("convoy-replay-", 0) == 0 && Files::Exists((e.path() / ".owner").string())) {
                return true;
            }
        }
        return false;
    };
    int killedMidRun = 0;
    for (int signal : {SIGINT, SIGTERM, SIGKILL}) {
        pid_t replay = ::fork();
        ASSERT_GE(replay, 0);
        if (replay == 0) {
            ::setenv("HOME", File("home").c_str(), 1);
            ::setenv("XDG_DATA_HOME", File("home").c_str(), 1);
            ::setenv("TMPDIR", tmp.c_str(), 1);
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl(ConvoyProgram().c_str(), "convoy", "--headless", "--replay", File("long.replay").c_str(), nullptr);
            ::_exit(127);
        }
        // Ended as soon as its scratch folder is there, while it plays.
        int status = 0;
        bool ended = false;
        for (long spins = 0; spins < 2000000 && !ended; ++spins) {
            if (scratchOwned()) break;
            ended = ::waitpid(replay, &status, WNOHANG) == replay;
        }
        if (!ended) {
            ::kill(replay, signal);
            ::waitpid(replay, &status, 0);
            killedMidRun += WIFSIGNALED(status) ? 1 : 0;
        }
        EXPECT_EQ(scratchFolders(), signal == SIGKILL && !ended ? 1 : 0) << strsignal(signal);
    }
    // The next start of a replay finds the killed one's folder ownerless and removes it.
    ProgramOutcome next = Convoy("--headless --replay '" + File("long.replay") + "'");
    EXPECT_EQ(next.code, 0) << next.err;
    EXPECT_TRUE(NothingLeftBehind());
    EXPECT_EQ(killedMidRun, 3) << "each signal reached a replay that was still playing";
}

TEST_F(Replays, AScriptedWinReplaysToTheSameLinesAndTheSameLogByteForByte) {
    ProgramOutcome autopilot = RecordAutopilot("auto.replay", 1, 3);
    ASSERT_EQ(autopilot.code, 0) << autopilot.err;
    ASSERT_EQ(Lines(autopilot.out).size(), 1u) << autopilot.out;
    ASSERT_NE(autopilot.out.find(" won "), std::string::npos) << "the script is a winning one: " << autopilot.out;

    // The recording is an input script: played as one, with and without recording it again.
    std::string script = " --headless --seed 3 --input '" + File("auto.replay") + "'";
    ProgramOutcome plain = Convoy(script + Data("plain") + " --log '" + File("plain.jsonl") + "'");
    ProgramOutcome scripted = Convoy(script + Data("scripted") + " --log '" + File("scripted.jsonl") + "' --record '" +
                              File("scripted.replay") + "'");
    ASSERT_EQ(scripted.code, 0) << scripted.err;
    EXPECT_EQ(plain.out, autopilot.out) << "the script drives the same run the autopilot drove";
    EXPECT_EQ(scripted.out, plain.out) << "recording changes nothing";
    EXPECT_EQ(Read(File("scripted.jsonl")), Read(File("plain.jsonl"))) << "recording changes nothing";

    ProgramOutcome replayed = Convoy("--headless --replay '" + File("scripted.replay") + "' --log '" + File("replayed.jsonl") + "'");
    ASSERT_EQ(replayed.code, 0) << replayed.err;
    EXPECT_EQ(replayed.out, scripted.out);
    EXPECT_EQ(Read(File("replayed.jsonl")), Read(File("scripted.jsonl")));
    EXPECT_TRUE(ConvoyLines(replayed.err).empty()) << replayed.err;
    EXPECT_TRUE(NothingLeftBehind()) << "the scratch folder is gone and the player's folder never made";
}

TEST_F(Replays, AnAutopilotRunReplaysToTheSameLinesAndLogFromTheDataItStartedWith) {
    // A second run on the first one's data folder starts from stored progress, consent given.
    ASSERT_EQ(RecordAutopilot("first.replay", 2, 5).code, 0);
    std::filesystem::rename(File("data-first.replay"), File("data-second.replay"));
    ProgramOutcome recorded = RecordAutopilot("second.replay", 3, 5);
    ASSERT_EQ(recorded.code, 0) << recorded.err;
    ASSERT_EQ(Lines(recorded.out).size(), 3u) << recorded.out;
    EXPECT_EQ(Lines(recorded.out)[0].rfind("Level3 ", 0), 0u) << "it went on from the stored level: " << recorded.out;
    std::string text = Read(File("second.replay"));
    EXPECT_NE(text.find("#: data settings.db "), std::string::npos);
    EXPECT_NE(text.find("#: data services_consent.json "), std::string::npos);

    ProgramOutcome replayed = Convoy("--headless --replay '" + File("second.replay") + "' --log '" + File("replayed.jsonl") + "'");
    ASSERT_EQ(replayed.code, 0) << replayed.err;
    EXPECT_EQ(replayed.out, recorded.out);
    EXPECT_EQ(Read(File("replayed.jsonl")), Read(File("second.replay.jsonl")));
    EXPECT_TRUE(NothingLeftBehind());
}

TEST_F(Replays, AnotherVersionIsSaidInOneLineAndTheReplayPlaysOn) {
    ASSERT_EQ(RecordAutopilot("auto.replay", 1, 2).code, 0);
    ProgramOutcome recorded = Convoy("--headless --replay '" + File("auto.replay") + "'");
    std::string older = Rewritten("auto.replay", "#: version " CONVOY_VERSION "\n", "#: version 0.0.9\n");
    ProgramOutcome replayed = Convoy("--headless --replay '" + older + "'");
    EXPECT_EQ(replayed.code, 0) << replayed.err;
    EXPECT_EQ(ConvoyLines(replayed.err),
              std::vector<std::string>{"convoy: --replay: " + older + " was recorded by convoy 0.0.9, this is convoy " +
                                       CONVOY_VERSION + "; it may play otherwise"});
    EXPECT_EQ(replayed.out, recorded.out);
}

// The fingerprint is of the assets the run plays with, as --assets names them: the same files
// elsewhere are the same assets, and a level file changed since is said.
TEST_F(Replays, OtherAssetsThanRecordedAreSaidInOneLineAndTheReplayPlaysOn) {
    ASSERT_EQ(RecordAutopilot("auto.replay", 1, 2).code, 0);
    ProgramOutcome recorded = Convoy("--headless --replay '" + File("auto.replay") + "'");
    std::filesystem::copy(CONVOY_ASSETS_DIR, File("assets"), std::filesystem::copy_options::recursive);
    ProgramOutcome same = Convoy("--headless --assets '" + File("assets") + "' --replay '" + File("auto.replay") + "'");
    EXPECT_EQ(same.code, 0) << same.err;
    EXPECT_TRUE(ConvoyLines(same.err).empty()) << same.err;

    std::ofstream(File("assets/levels/Level40.json"), std::ios::app) << "\n";
    ProgramOutcome other = Convoy("--headless --assets '" + File("assets") + "' --replay '" + File("auto.replay") + "'");
    EXPECT_EQ(other.code, 0) << other.err;
    EXPECT_EQ(ConvoyLines(other.err),
              std::vector<std::string>{"convoy: --replay: " + File("auto.replay") +
                                       " was recorded with other level or service files than these; it may play otherwise"});
    EXPECT_EQ(other.out, recorded.out) << "a level this run never reaches changes nothing";
}

// Its end frame is only a number in the file: past the last thing a recording holds, the run
// has nothing more to do, so a file that says it ran for ever plays a bounded tail and ends.
TEST_F(Replays, AReplayThatSaysItRanForEverPlaysOnlyATailPastWhatItHolds) {
    ASSERT_EQ(Convoy("--headless --frames 50" + Data("idle") + " --record '" + File("idle.replay") + "'").code, 0);
    std::string text = Read(File("idle.replay"));
    Files::WriteAtomic(File("endless.replay"), SealRecording(text.substr(0, text.rfind("#: end ")), kMostFrames));
    ProgramOutcome replayed = Convoy("--headless --replay '" + File("endless.replay") + "'");
    EXPECT_EQ(replayed.code, 0) << replayed.err;
    EXPECT_EQ(ConvoyLines(replayed.err),
              std::vector<std::string>{"convoy: --replay: " + File("endless.replay") + " says it ran " +
                                       std::to_string(kMostFrames) + " frames but holds nothing past frame 0; it plays to frame " +
                                       std::to_string(kReplayTailFrames)});
    EXPECT_TRUE(NothingLeftBehind());
}

TEST_F(Replays, AReplayThatGoesOtherwiseThanRecordedFailsNamingTheLevel) {
    ProgramOutcome recorded = RecordAutopilot("auto.replay", 1, 4);
    ASSERT_EQ(recorded.code, 0);
    std::string line = Lines(recorded.out)[0];
    std::string changed = line.substr(0, line.find(" diamonds ")) + " diamonds 999" + line.substr(line.find(" parts "));
    std::string path = Rewritten("auto.replay", line, changed);
    ProgramOutcome replayed = Convoy("--headless --replay '" + path + "'");
    EXPECT_EQ(replayed.code, 1);
    auto said = ConvoyLines(replayed.err);
    ASSERT_EQ(said.size(), 1u) << replayed.err;
    EXPECT_NE(said[0].find("played otherwise than recorded: level 1 gave '" + line + "'"), std::string::npos) << said[0];
    EXPECT_NE(said[0].find("recorded '" + changed + "'"), std::string::npos) << said[0];
}

TEST_F(Replays, BadReplaysAndBadFoldersGiveOneLineAndTouchNothing) {
    ASSERT_EQ(RecordAutopilot("auto.replay", 1, 1).code, 0);
    std::string whole = Read(File("auto.replay"));
    Files::WriteAtomic(File("cut.replay"), whole.substr(0, whole.size() * 2 / 3));
    Files::CreateFolders(File("saved"));
    Files::WriteAtomic(File("saved/settings.db"), "the player's own");
    struct Case {
        std::string args;
        std::string line;
    };
    const Case cases[] = {
        {"--replay '" + File("cut.replay") + "'",
         "convoy: --replay: " + File("cut.replay") + ": cut short or damaged: it does not end with its '#: end' line"},
        {"--replay '" + File("auto.replay") + "' --data-dir '" + File("saved") + "'",
         "convoy: --replay: '" + File("saved") +
             "' is not empty: a replay plays in an empty data folder, never in one with saved data"},
        {"--replay '" + File("auto.replay") + "' --seed 4", "convoy: --seed excludes --replay (see convoy --help)"},
        {"--record '" + File("no/such/folder/run.replay") + "' --frames 10",
         "convoy: --record: cannot open '" + File("no/such/folder/run.replay") + "': its folder '" +
             File("no/such/folder") + "' does not exist"},
        {"--record '" + File("saved") + "' --frames 10", "convoy: --record: '" + File("saved") + "' is a folder, not a file"},
    };
    for (const Case& c : cases) {
        ProgramOutcome run = Convoy("--headless " + c.args);
        EXPECT_EQ(run.code, 2) << c.args;
        EXPECT_EQ(run.err, c.line + "\n") << c.args;
    }
    EXPECT_EQ(Read(File("saved/settings.db")), "the player's own");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(File("saved")), {}), 1);

    // A temporary folder that is not there (TMPDIR names it) leaves the replay nowhere to play.
    std::filesystem::remove(File("tmp"));
    ProgramOutcome nowhere = Convoy("--headless --replay '" + File("auto.replay") + "'");
    Files::CreateFolders(File("tmp"));
    EXPECT_EQ(nowhere.code, 2);
    EXPECT_EQ(nowhere.err, "convoy: --replay: cannot make a scratch folder: no temporary folder to make it in (No such "
                           "file or directory)\n");
    EXPECT_TRUE(NothingLeftBehind());
}

TEST_F(Replays, ALostLevelIsRecordedInAFileOfItsOwnThatReplaysToTheLoss) {
    ASSERT_EQ(RecordAutopilot("auto.replay", 1, 6).code, 0);
    // The autopilot's input with a knock off the car every few frames once it drives: a sure loss.
    std::string script;
    for (const std::string& line : Lines(Read(File("auto.replay")))) {
        if (line.rfind("#", 0) != 0) script += line + "\n";
    }
    for (int frame = 300; frame <= 1200; frame += 5) script += std::to_string(frame) + " key D\n";
    Files::WriteAtomic(File("lose.txt"), script);

    ProgramOutcome played = Convoy("--headless --debug --seed 6 --input '" + File("lose.txt") + "'" + Data("lose") + " --record-losses '" +
                            File("losses") + "'");
    ASSERT_EQ(played.code, 0) << played.err;
    ASSERT_EQ(Lines(played.out).size(), 1u) << played.out;
    ASSERT_NE(played.out.find("Level1 lost "), std::string::npos) << played.out;
    std::string loss = File("losses/" + LossFileName("Level1", 6, 1));
    EXPECT_EQ(ConvoyLines(played.err), std::vector<std::string>{"convoy: Level1 lost; its run goes to " + loss});

    Replay replay;
    std::string error;
    ASSERT_TRUE(ReadReplay(loss, replay, error)) << error;
    ASSERT_TRUE(replay.lostFrame.has_value());
    EXPECT_EQ(*replay.lostFrame, replay.endFrame) << "the file ends on the frame the level was lost";
    EXPECT_GT(replay.levelStartFrame, 0);
    EXPECT_LT(replay.levelStartFrame, *replay.lostFrame);

    ProgramOutcome replayed = Convoy("--headless --replay '" + loss + "'");
    ASSERT_EQ(replayed.code, 0) << replayed.err;
    EXPECT_EQ(replayed.out, played.out);

    // In the window the frames before the level run undrawn; a picture a moment into the level.
    std::string frames = std::to_string(replay.levelStartFrame + 20);
    ProgramOutcome watched = Convoy("--replay '" + loss + "' --frames " + frames + " --screenshot '" + File("lost.png") + "'");
    EXPECT_EQ(watched.code, 0) << watched.err;
    EXPECT_EQ(Read(File("lost.png")).substr(1, 3), "PNG");
}

TEST_F(Replays, ARatedPlayThatLosesIsKeptAndReplaysToTheSameLoss) {
    // Parts at the start, then a kerb across the middle lane: driving straight on loses.
    const std::string kerb = R"({
  "trackLength": 60,
  "scenery": {"fog": false, "trees": 0},
  "roadParts": [{"x": 0, "z": 6, "count": 3, "step": 3}],
  "obstacles": [{"kind": "Porebrik", "x": -0.2, "z": 30, "width": 2.6},
                {"kind": "Porebrik", "x": -0.2, "z": 31, "width": 2.6}]
})";
    LevelDescription level;
    std::string error;
    ASSERT_TRUE(ParseLevelText(kerb, "Kerb", level, error)) << error;
    level.name = "Kerb";
    LossFile straight{File("Kerb-straight.replay"), kerb}, oracle{File("Kerb-oracle.replay"), kerb};
    RatedPlay lost = PlayRatedLevel(level, "straight", 2, File("play-straight"), &straight);
    RatedPlay won = PlayRatedLevel(level, "oracle", 2, File("play-oracle"), &oracle);
    ASSERT_TRUE(lost.finished && !lost.won);
    ASSERT_TRUE(won.won);
    EXPECT_FALSE(Files::Exists(oracle.path)) << "only lost plays are kept";

    Replay replay;
    ASSERT_TRUE(ReadReplay(straight.path, replay, error)) << error;
    ASSERT_EQ(replay.levels.size(), 1u);
    EXPECT_EQ(replay.start.levelScenes.size(), 1u) << "the file carries the level it was lost in";
    ProgramOutcome replayed = Convoy("--headless --replay '" + straight.path + "'");
    EXPECT_EQ(replayed.code, 0) << replayed.err;
    EXPECT_EQ(replayed.out, replay.levels[0].second + "\n");
    EXPECT_NE(replayed.out.find(" lost "), std::string::npos);
}

// A run recorded once and kept with the tests: every build plays it again to the lines kept
// beside it, so a change that moves play shows here (the fixture's README says how to record it
// anew when play is meant to change); traced, it gives a line a frame for fitting the bots.
TEST_F(Replays, TheKeptRecordingPlaysToItsKeptLinesAndTracesFrameByFrame) {
    const std::string kept = std::string(CONVOY_TESTS_DIR) + "/fixtures/replays/rated-novice-loss";
    ProgramOutcome replayed = Convoy("--headless --replay '" + kept + ".replay'");
    EXPECT_EQ(replayed.code, 0) << replayed.err;
    EXPECT_EQ(replayed.out, Read(kept + ".lines"));
    EXPECT_TRUE(NothingLeftBehind());

    // Traced, the same play: a line for each frame the level is driven, the finger down for most.
    ProgramOutcome traced = Convoy("--headless --replay '" + kept + ".replay' --trace '" + File("trace.csv") + "'");
    EXPECT_EQ(traced.out, replayed.out) << "a trace changes nothing";
    std::vector<std::string> trace = Lines(Read(File("trace.csv")));
    ASSERT_GT(trace.size(), 300u);
    EXPECT_EQ(trace[0] + "\n", "frame,pointer_down,pointer_x,car_x,car_z,obstacle_ahead,obstacle_x\n");
    int down = 0;
    for (size_t i = 2; i < trace.size(); ++i) {
        EXPECT_EQ(std::stoll(trace[i]), std::stoll(trace[i - 1]) + 1) << "one line a frame: " << trace[i];
        down += trace[i].find(",1,") != std::string::npos;
    }
    EXPECT_GT(down, static_cast<int>(trace.size()) / 2);
    ProgramOutcome nowhere = Convoy("--headless --replay '" + kept + ".replay' --trace '" + File("no/such/trace.csv") + "'");
    EXPECT_EQ(nowhere.code, 2);
    EXPECT_EQ(ConvoyLines(nowhere.err).size(), 1u) << nowhere.err;
}

}  // namespace
