#include "replay/replay_session.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <unistd.h>

#include "content/level_file.h"
#include "content/content.h"
#include "content/level_scene.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/scenes.h"
#include "platform/stored_settings.h"
#include "platform/text.h"

// Draws through the backend but tells the game it runs headless or not as the recorded run did:
// shown ads close by themselves only headless, and a replay must go as its recording went.
class ReplaySession::PresenterAs : public Presenter {
public:
    PresenterAs(Presenter& inner, bool headless) : inner_(inner), headless_(headless) {}
    int ScreenWidth() const override { return inner_.ScreenWidth(); }
    int ScreenHeight() const override { return inner_.ScreenHeight(); }
    void RenderFrame() override {
        if (drawing_) inner_.RenderFrame();
    }
    void PresentFrame() override {
        if (drawing_) inner_.PresentFrame();
    }
    bool IsHeadless() const override { return headless_; }
    // The game sees the same presenter either way, so skipping the drawing changes nothing it does.
    bool DrawsFrames() const override { return inner_.DrawsFrames(); }
    void SetDrawing(bool drawing) { drawing_ = drawing; }

private:
    Presenter& inner_;
    bool headless_;
    bool drawing_ = true;
};

ReplaySession::ReplaySession(ReplayOptions& options) : options_(options) {}

ReplaySession::~ReplaySession() {
    if (scratchFolder_.empty() || keepScratch_) return;
    // The settings database lives for the process: close it before its folder goes.
    StoredSettings::Reopen();
    RemoveReplayFolder(scratchFolder_);
}

bool ReplaySession::Prepare(std::ostream& err) {
    std::string error;
    // A long run must not end in loss files that cannot be written: say so before it starts. (The
    // program checks its output files, --record among them, before this.)
    if (!options_.recordLosses.empty()) {
        // The folder is made when missing, but not the folders above it: a mistyped path is
        // refused rather than grown into a tree somewhere unexpected.
        std::error_code ec;
        std::string above = Files::FolderOf(options_.recordLosses);
        if (!std::filesystem::is_directory(options_.recordLosses, ec) && !std::filesystem::is_directory(above, ec)) {
            err << "convoy: --record-losses: cannot make the folder '" << options_.recordLosses << "': its folder '"
                << above << "' does not exist\n";
            return false;
        }
        if (!Files::CreateFolders(options_.recordLosses, &error)) {
            err << "convoy: --record-losses: " << error << "\n";
            return false;
        }
        if (::access(options_.recordLosses.c_str(), W_OK) != 0) {
            err << "convoy: --record-losses: cannot write in '" << options_.recordLosses << "': " << std::strerror(errno)
                << "\n";
            return false;
        }
    }
    if (options_.replayFile.empty()) return (!options_.autopilot && options_.inputFile.empty()) || KeepOutOfPlayersFolder(err);

    replay_.emplace();
    if (!ReadReplay(options_.replayFile, *replay_, error) ||
        !script_.LoadText(std::move(replay_->text), options_.replayFile, error)) {
        err << "convoy: --replay: " << error << "\n";
        return false;
    }
    const RunStart& start = replay_->start;
    // Played on anyway: the designer may want to watch it, and the check at the end says
    // whether it went as recorded.
    if (start.version != CONVOY_VERSION) {
        err << "convoy: --replay: " << options_.replayFile << " was recorded by convoy " << EscapeForLine(start.version, 64)
            << ", this is convoy " << CONVOY_VERSION << "; it may play otherwise\n";
    } else if (!start.content.empty() && start.content != ContentFingerprint()) {
        err << "convoy: --replay: " << options_.replayFile
            << " was recorded with other level or service files than these; it may play otherwise\n";
    }
    options_.seed = start.seed;
    options_.scene = start.scene;
    options_.debug = start.debug;
    options_.width = start.width;
    options_.height = start.height;
    BoundByWhatItHolds(err);
    if (!options_.frames || *options_.frames > replay_->endFrame) options_.frames = replay_->endFrame;

    scratchFolder_ = options_.dataDir;
    keepScratch_ = !scratchFolder_.empty();
    if (!PrepareReplayFolder(start, scratchFolder_, error)) {
        err << "convoy: --replay: " << error << "\n";
        if (!keepScratch_) scratchFolder_.clear();
        return false;
    }
    options_.dataDir = scratchFolder_;
    return true;
}

void ReplaySession::BoundByWhatItHolds(std::ostream& err) {
    // Past its last line a recording holds nothing more for the run to do: the level under way
    // ends by itself and the menus wait. Its end frame is only a number in the file, so a file
    // that says it ran for ever plays no longer than that tail past what it holds.
    long long holds = std::max(script_.LastFrame(), replay_->lostFrame.value_or(0));
    if (!replay_->levels.empty()) holds = std::max(holds, replay_->levels.back().first);
    long long bound = holds + kReplayTailFrames;
    if (replay_->endFrame <= bound) return;
    err << "convoy: --replay: " << options_.replayFile << " says it ran " << replay_->endFrame
        << " frames but holds nothing past frame " << holds << "; it plays to frame " << bound << "\n";
    replay_->endFrame = bound;
}

bool ReplaySession::KeepOutOfPlayersFolder(std::ostream& err) {
    // The page keeps its one folder in the browser's storage and names it itself.
    if (!options_.dataDir.empty() || AppInfo::Platform() == RuntimePlatform::Web) return true;
    std::string error;
    scratchFolder_ = Files::MakeScratchFolder("convoy-unattended", &error);
    if (scratchFolder_.empty()) {
        err << "convoy: no scratch data folder for a run nobody plays: " << error << "\n";
        return false;
    }
    keepScratch_ = false;
    options_.dataDir = scratchFolder_;
    err << "convoy: nobody plays this run, so it keeps its data in a scratch folder removed at its end, not in "
           "the player's (--data-dir DIR names one to keep)\n";
    return true;
}

void ReplaySession::CaptureDataFolder() {
    if (!options_.recordFile.empty() || !options_.recordLosses.empty()) startFiles_ = ReadStartStateFiles();
}

void ReplaySession::RegisterScenes() {
    if (!Replaying()) return;
    for (const auto& [name, text] : replay_->start.levelScenes) {
        LevelDescription level;
        std::string error;
        ParseLevelText(text, name, level, error);   // read and checked with the replay
        Scenes::Register(name, [level](Scene& scene) { BuildLevelScene(scene, level); });
    }
    const std::string& leadIn = replay_->start.leadInScene;
    if (replay_->start.leadInFrames > 0 && !Scenes::IsRegistered(leadIn)) Scenes::Register(leadIn, [](Scene&) {});
}

void ReplaySession::BeforeFrame(Engine& engine) {
    if (!Replaying() || replay_->start.leadInFrames <= 0) return;
    if (engine.GetClock().frame == replay_->start.leadInFrames) engine.LoadSceneNow(SceneToStartIn(startScene_));
}

void ReplaySession::Begin(Engine& engine, const std::string& scene, bool headless) {
    engine_ = &engine;
    startScene_ = scene;
    bool recording = !options_.recordFile.empty() || !options_.recordLosses.empty();
    if (options_.autopilot || !options_.inputFile.empty() || Replaying() || recording) {
        watcher_ = std::make_unique<LevelWatcher>();
        watcher_->SetReporter([this](const AutopilotLevelResult& result) { LevelEnded(result); });
        engine.AddInputSource(watcher_.get());
    }
    if (recording) {
        // A replay recorded again starts as the recording did.
        RunStart start = Replaying() ? replay_->start : RunStart{};
        start.version = CONVOY_VERSION;
        start.content = ContentFingerprint();
        start.seed = options_.seed;
        start.scene = scene;
        start.width = options_.width;
        start.height = options_.height;
        start.debug = options_.debug;
        if (!Replaying()) start.headless = headless;
        start.dataFiles = std::move(startFiles_);
        StartRecording(engine, std::move(start));
    }
    bool leadIn = Replaying() && replay_->start.leadInFrames > 0;
    engine.LoadSceneNow(leadIn ? replay_->start.leadInScene : SceneToStartIn(scene));
}

void ReplaySession::StartRecording(Engine& engine, RunStart start) {
    recorder_ = std::make_unique<RunRecorder>(std::move(start));
    recorder_->SetSaveFailed([this](const std::string& error) {
        if (lossWriteFailed_) return;   // once: every later loss would fail the same way
        lossWriteFailed_ = true;
        std::cerr << "convoy: --record-losses: " << error << "\n";
    });
    engine.SetInputRecorder(recorder_.get());
}

Presenter* ReplaySession::Present(Presenter* backend) {
    if (!Replaying() || !backend) return backend;
    presenter_ = std::make_unique<PresenterAs>(*backend, replay_->start.headless);
    return presenter_.get();
}

bool ReplaySession::SkipsDrawing(long long frame) {
    bool skip = presenter_ && replay_->lostFrame && frame < replay_->levelStartFrame;
    if (presenter_) presenter_->SetDrawing(!skip);
    return skip;
}

void ReplaySession::LevelEnded(const AutopilotLevelResult& result) {
    std::string line = Autopilot::SummaryLine(result);
    long long frame = engine_->GetClock().frame;
    ++levelsEnded_;
    // One teller for every run that no person plays, so that a replay ends with its run's lines.
    if (options_.autopilot || Replaying() || !options_.inputFile.empty()) std::cout << line << std::endl;
    if (Replaying()) replayedLevels_.emplace_back(frame, line);
    if (!recorder_) return;
    recorder_->NoteLevel(frame, line);
    if (result.won || options_.recordLosses.empty()) return;
    std::string path = Files::Join(options_.recordLosses, LossFileName(result.scene, options_.seed, levelsEnded_));
    std::cerr << "convoy: " << result.scene << " lost; its run goes to " << path << "\n";
    recorder_->SaveLossWhenFrameEnds(path, watcher_->LevelStartFrame());
}

int ReplaySession::Finish(Engine& engine, std::ostream& err) {
    int code = 0;
    long long last = engine.GetClock().frame;
    engine.SetInputRecorder(nullptr);
    if (recorder_) recorder_->Flush();
    if (recorder_ && !options_.recordFile.empty()) {
        std::string error;
        if (!recorder_->Save(options_.recordFile, last, error)) {
            err << "convoy: --record: " << error << "\n";
            code = 2;
        }
    }
    if (lossWriteFailed_ && code == 0) code = 2;
    if (!Replaying()) return code;
    std::vector<std::pair<long long, std::string>> recorded;
    for (const auto& level : replay_->levels) {
        if (level.first <= last) recorded.push_back(level);
    }
    for (size_t i = 0; i < std::max(recorded.size(), replayedLevels_.size()); ++i) {
        auto text = [](const std::vector<std::pair<long long, std::string>>& levels, size_t at) {
            return at < levels.size() ? "'" + levels[at].second + "' on frame " + std::to_string(levels[at].first)
                                      : std::string("no line");
        };
        if (i < recorded.size() && i < replayedLevels_.size() && recorded[i] == replayedLevels_[i]) continue;
        err << "convoy: --replay: " << options_.replayFile << " played otherwise than recorded: level " << i + 1
            << " gave " << text(replayedLevels_, i) << ", recorded " << text(recorded, i) << "\n";
        return code ? code : 1;
    }
    return code;
}
