// Recorded runs: what a run started from and every input it got, written as an input script
// with a header, so that --replay plays the run again exactly and --input can play its events
// alone. The header and the notes are "#:" lines, which the script reader skips as comments.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/input_state.h"

class Engine;
class LevelWatcher;

// Everything outside the input that decides how a run goes.
struct RunStart {
    std::string version;   // of the program that played it
    std::string content;   // fingerprint of the level and service files it read
    unsigned long long seed = 0;
    std::string scene;     // where it started
    int width = 540, height = 960;
    bool headless = true;  // shown ads close by themselves only in a headless run
    bool services = true;  // the publisher's services ran (the rating's plays go without)
    bool debug = false;    // the developer's keys were on, so its W and D presses did their work
    // Frames idled in an empty scene of this name before the start scene loaded: a level's
    // swinging obstacles swing on game time, so where a level starts in time matters.
    int leadInFrames = 0;
    std::string leadInScene;
    // The data folder's files as the run found them (name, bytes); a missing file is left out.
    std::vector<std::pair<std::string, std::string>> dataFiles;
    // Level scenes built from these level files (scene name, file text) over the shipped ones.
    std::vector<std::pair<std::string, std::string>> levelScenes;
};

// A run set up in code (the rating's plays): this program, its assets and the data folder as
// it lies now; the caller fills in the rest.
RunStart CaptureRunStart(unsigned long long seed, const std::string& scene);

// The data folder files a run reads at its start, and so the ones a replay restores.
const std::vector<std::string>& StartStateFileNames();
// The data folder's start-state files as they lie now: read this before anything opens them.
std::vector<std::pair<std::string, std::string>> ReadStartStateFiles();
// This program's fingerprint of the assets it plays with (levels, level groups, services).
std::string ContentFingerprint();

// Collects a run as it is played: attach it to the engine before the first frame.
class RunRecorder : public InputRecorder {
public:
    explicit RunRecorder(RunStart start);

    void FrameBegins(long long frame, float unscaledDelta, int screenWidth, int screenHeight) override;
    void EventApplied(long long frame, const InputEvent& event) override;
    // A level ended on `frame` with this per-level line.
    void NoteLevel(long long frame, const std::string& line);

    // Writes the run up to and with `endFrame` in one step (a failed write leaves no file).
    // `lostFrame` and `levelStartFrame` mark a lost level in a loss file.
    bool Save(const std::string& path, long long endFrame, std::string& error,
              std::optional<long long> lostFrame = std::nullopt, long long levelStartFrame = 0) const;
    // A level was lost on the frame now running: its loss file is written once all of this
    // frame's input is in, when the next frame begins or at Flush. A failed write is told to
    // `failed` with its one-line reason.
    void SaveLossWhenFrameEnds(std::string path, long long levelStartFrame);
    void SetSaveFailed(std::function<void(const std::string&)> failed) { saveFailed_ = std::move(failed); }
    void Flush();

private:
    struct PendingLoss {
        std::string path;
        long long frame, levelStartFrame;
    };
    struct Entry {
        enum class Kind { Event, FrameTime, Screen, Level } kind;
        long long frame;
        InputEvent event{InputEvent::Type::PointerMove};
        float seconds = 0;
        int width = 0, height = 0;
        size_t note = 0;
    };
    RunStart start_;
    std::vector<Entry> entries_;
    std::vector<std::string> notes_;
    long long currentFrame_ = 0;
    int screenWidth_, screenHeight_;
    std::vector<PendingLoss> pendingLosses_;
    std::function<void(const std::string&)> saveFailed_;
};

// What a recording's end line holds of all the text before it: a damaged or cut file must not
// replay as if whole (no defence against deliberate change).
std::string RecordingChecksum(std::string_view text);
// `text` closed with the end line a whole recording of `endFrame` frames ends with: the frame
// and a checksum over everything before it, the frame included.
std::string SealRecording(std::string text, long long endFrame);

// One play set up in code, recorded, and kept only if its level was lost: the rating's plays.
// It watches the level itself, so the file holds the level's line and where it started.
class LossRecording {
public:
    // Attach it before the first frame and before the first scene loads.
    LossRecording(Engine& engine, RunStart start, std::string path);
    ~LossRecording();
    LossRecording(const LossRecording&) = delete;
    LossRecording& operator=(const LossRecording&) = delete;

    // After the play's last frame: writes the file when a level was lost. False with `error`
    // when it could not be written; true when written or when nothing was lost.
    bool Finish(std::string& error);

private:
    Engine& engine_;
    RunRecorder recorder_;
    std::unique_ptr<LevelWatcher> watcher_;
    std::string path_;
    long long lostFrame_ = 0;
    long long levelStartFrame_ = 0;
};

// A recording read back and checked.
struct Replay {
    std::string path;
    std::string text;   // the whole file, until its events are taken over as an input script
    RunStart start;
    std::vector<std::pair<long long, std::string>> levels;   // per-level lines as recorded, with their frames
    long long endFrame = 0;
    std::optional<long long> lostFrame;
    long long levelStartFrame = 0;   // of the lost level
};

// False with one line in `error` naming the file and what is wrong (damaged, cut short, a bad line).
// The names and the version it gives are plain words (letters, digits and "._+-", 64 at most),
// so they can be shown and used as scene names as they stand; its end is within kMostFrames.
bool ReadReplay(const std::string& path, Replay& replay, std::string& error);
bool IsPlainReplayWord(std::string_view word);

// A fresh scratch folder for a replay's data, filled with the recorded start-state files.
// `folder` empty: a new one in the system's temporary folder, named back in `folder`. A given
// folder must be empty or missing, so that a replay never writes over anyone's data.
bool PrepareReplayFolder(const RunStart& start, std::string& folder, std::string& error);
void RemoveReplayFolder(const std::string& folder);

// The name of a loss file for `scene`, lost in the run's `index`-th level (1 first).
std::string LossFileName(const std::string& scene, unsigned long long seed, int index, const std::string& profile = "");
