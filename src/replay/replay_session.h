// What --record, --replay and --record-losses add to a run, from before its start to after its
// end, and the per-level lines of runs that a script or a replay drives.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "autoplay/level_watcher.h"
#include "engine/engine.h"
#include "engine/scripted_input.h"
#include "replay/replay_options.h"
#include "replay/run_recording.h"

class ReplaySession {
public:
    explicit ReplaySession(ReplayOptions& options);
    ~ReplaySession();
    ReplaySession(const ReplaySession&) = delete;
    ReplaySession& operator=(const ReplaySession&) = delete;

    // Before the data folder is first used. A replay is read and checked, takes over the seed,
    // start scene, screen and frame count of the run it holds, and points the data folder at a
    // scratch folder with the recorded start state. False after one line on `err`.
    // A run no person plays (the autopilot's, a script's) is given a scratch data folder here.
    bool Prepare(std::ostream& err);
    // A run no person plays stays out of the player's own data folder unless --data-dir names
    // one: it plays in a scratch folder, removed at its end, and says so in one line on `err`.
    // For a run that turns into the autopilot's late (no window could be opened) too. False after
    // one line on `err` when no scratch folder can be made.
    bool KeepOutOfPlayersFolder(std::ostream& err);
    // Once the data folder is set and before anything reads it: what a recording starts from.
    void CaptureDataFolder();

    bool Replaying() const { return replay_.has_value(); }
    // A replay's input, to add as the run's input source.
    ScriptedInput& ReplayScript() { return script_; }

    // Once the game's content is registered: a replay's own level scenes go over the shipped ones.
    void RegisterScenes();
    // Whether the publisher's services start: they did in every run but the rating's plays.
    bool StartsServices() const { return !Replaying() || replay_->start.services; }

    // Before the first frame, once the start scene and the backend are known: starts watching
    // levels and recording, and loads the start scene (after a replay's lead-in, if it has one).
    void Begin(Engine& engine, const std::string& scene, bool headless);
    // Before each frame of the loop.
    void BeforeFrame(Engine& engine);
    // The presenter the engine should use: a replay runs as headless or not as its recording did.
    Presenter* Present(Presenter* backend);
    // A loss file is watched from the lost level's start: the frames before it run undrawn, as
    // fast as the game goes. True while the frame about to run is one of those.
    bool SkipsDrawing(long long frame);

    // After the last frame: writes the recording and checks the replay against the recorded
    // per-level lines. 0, or 1 when a replay went otherwise than recorded, 2 when the recording
    // could not be written; one line on `err` either way.
    int Finish(Engine& engine, std::ostream& err);

private:
    // A replay's end frame within what its recording holds, said in one line when cut.
    void BoundByWhatItHolds(std::ostream& err);
    class PresenterAs;
    void StartRecording(Engine& engine, RunStart start);
    void LevelEnded(const AutopilotLevelResult& result);

    ReplayOptions& options_;
    std::optional<Replay> replay_;
    ScriptedInput script_;
    std::string scratchFolder_;   // removed at the end unless the player named it
    bool keepScratch_ = false;
    std::vector<std::pair<std::string, std::string>> startFiles_;
    std::unique_ptr<RunRecorder> recorder_;
    std::unique_ptr<LevelWatcher> watcher_;
    std::unique_ptr<PresenterAs> presenter_;
    Engine* engine_ = nullptr;
    std::string startScene_;
    std::vector<std::pair<long long, std::string>> replayedLevels_;
    int levelsEnded_ = 0;
    bool lossWriteFailed_ = false;
};
