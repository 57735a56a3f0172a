// convoy: picks a backend, registers the game's content and runs the main loop.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>

#include "app/command_line.h"
#include "app/data_commands.h"
#include "autoplay/autopilot.h"
#include "autoplay/run_trace.h"
#include "backend/headless/headless_backend.h"
#include "backend/sdl/audio_output.h"
#include "backend/sdl/rumble_output.h"
#include "backend/sdl/sdl_backend.h"
#include "backend/sdl/window_platform.h"
#include "content/content.h"
#include "content/level_file.h"
#include "content/level_scene.h"
#include "content/publisher_services.h"
#include "engine/engine.h"
#include "engine/scripted_input.h"
#include "levellab/level_commands.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/text.h"
#include "replay/replay_session.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
// What one run of the game holds. It lives on the heap: in a browser the window loop outlives
// main(). Members are in the order a run makes them, so the autopilot and the window go before
// the engine they work with.
struct Run {
    RunOptions options;
    std::unique_ptr<ReplaySession> session;
    std::optional<Engine> engine;
    ScriptedInput script;
    std::unique_ptr<SdlBackend> window;
    std::unique_ptr<Autopilot> autopilot;
    std::unique_ptr<RunTrace> trace;
    int refusedCode = 0;  // set when a frame found a reason to end the run with an error
};

// The page's first menu needs no level: there the shipped level files are read between its frames,
// a few at a time, from the third frame on (see RegisterLevelScenes).
#ifdef CONVOY_BROWSER_PAGE
constexpr LevelReading kShippedLevels = LevelReading::WhenNeeded;
#else
constexpr LevelReading kShippedLevels = LevelReading::Now;
#endif
constexpr long long kFramesBeforeReadingLevels = 2;
constexpr std::size_t kLevelFilesPerFrame = 4;

// A bad level file refuses the run: the first one's error, and how many more there are.
void SayBadLevels(const std::vector<std::string>& bad) {
    std::cerr << "convoy: " << bad.front();
    if (bad.size() > 1) std::cerr << " (and " << bad.size() - 1 << " more bad level files)";
    std::cerr << "\n";
}

// Writes the run's trace if one was asked for; a trace that cannot be written fails the run.
int SaveTrace(const Run& run, int code) {
    if (!run.trace) return code;
    std::string error;
    if (run.trace->Save(run.options.traceFile, error)) return code;
    std::cerr << "convoy: " << error << "\n";
    return code ? code : 2;
}

// Closes the log; a run whose log lost lines is no success.
int EndLog(int code) {
    bool whole = Log::CloseFile();
    return code == 0 && !whole ? 2 : code;
}

// What a script or a recording says of a frame before it runs: its length, and the screen.

double ScriptedFrameTime(const ScriptedInput* script, Engine& engine, double otherwise) {
    if (!script) return otherwise;
    return script->FrameTime(engine.GetClock().frame + 1).value_or(otherwise);
}

int RunHeadless(const RunOptions& options, Engine& engine, ReplaySession& session, const ScriptedInput* script) {
    HeadlessBackend backend(options.width, options.height, 1.0 / 60.0,
                            options.extractFrames ? HeadlessFrames::Extract : HeadlessFrames::Skip);
    engine.SetPresenter(session.Present(&backend));
    long long frame = 0;
    double elapsed = 0;
    while (!engine.QuitRequested()) {
        if (options.frames && frame >= *options.frames) break;
        if (options.seconds && elapsed + 1e-9 >= *options.seconds) break;
        if (auto size = script ? script->ScreenSize(engine.GetClock().frame + 1) : std::nullopt) {
            backend.SetSize(size->first, size->second);
        }
        double delta = ScriptedFrameTime(script, engine, backend.FrameTime());
        session.BeforeFrame(engine);
        engine.RunFrame(delta);
        ++frame;
        elapsed += delta;
    }
    engine.SetPresenter(nullptr);
    return 0;
}

// What of the window a run no person plays hears. A replay takes its input from the recording
// and only hears that the window was closed; the autopilot's run hears everything but the window
// losing focus: its levels must end as they do headless, whoever looks away meanwhile.
class WindowFiltered : public InputSource {
public:
    WindowFiltered(SdlBackend& window, bool closeOnly) : window_(window), closeOnly_(closeOnly) {}
    void Poll(long long frame, std::vector<InputEvent>& out) override {
        scratch_.clear();
        window_.Poll(frame, scratch_);
        for (const InputEvent& e : scratch_) {
            const bool focus = e.type == InputEvent::Type::FocusLost || e.type == InputEvent::Type::FocusGained;
            if (closeOnly_ ? e.type == InputEvent::Type::Quit : !focus) out.push_back(e);
        }
    }

private:
    SdlBackend& window_;
    bool closeOnly_;
    std::vector<InputEvent> scratch_;
};

// The window loop: real time, paced to the target frame rate (60 unless the game sets one).
// Offscreen nobody watches, so frames advance the simulated clock as fast as they draw and the
// same run gives the same pictures; the autopilot keeps the simulated clock in a window too, so
// its levels end as they do headless. A replay runs on its recorded clock, paced to it when
// watched. In a browser the page's frames drive the loop, and it outlives this call.
int RunWindow(std::shared_ptr<Run> run, const ScriptedInput* script) {
    Engine& engine = *run->engine;
    SdlBackend& window = *run->window;
    ReplaySession& session = *run->session;
    const RunOptions& options = run->options;
    engine.SetPresenter(session.Present(&window));
    auto filtered = std::make_shared<WindowFiltered>(window, session.Replaying());
    InputSource* windowInput = session.Replaying() || options.autopilot ? static_cast<InputSource*>(filtered.get()) : &window;
    engine.AddInputSource(windowInput);
    SdlAudioOutput& audio = SdlAudioOutput::Start(engine);
    // Offscreen nobody holds the device, so nothing is asked of it.
    std::shared_ptr<SdlRumble> rumble = window.Offscreen() ? nullptr : std::make_shared<SdlRumble>();
    // The picture kept for --screenshot: only the last frame when the count is known, else each
    // frame, since a closed window or a quit ends the run without warning.
    const bool wantPicture = !options.screenshot.empty();
    window.SetCaptureFrames(wantPicture && !options.frames);
    const bool simulated = window.Offscreen() || session.Replaying() || options.autopilot;

    struct Progress {
        long long frame = 0;
        double elapsed = 0;
    };
    auto progress = std::make_shared<Progress>();
    WindowLoopSteps steps;
    steps.frame = [&engine, &window, &session, &options, script, simulated, wantPicture, progress,
                   refusedCode = &run->refusedCode](double measured) {
        if (engine.QuitRequested()) return -1.0;
        if (progress->frame >= kFramesBeforeReadingLevels) {
            std::vector<std::string> bad;
            ReadWaitingLevelFiles(kLevelFilesPerFrame, bad);
            if (!bad.empty()) {
                SayBadLevels(bad);
                *refusedCode = 2;
                return -1.0;
            }
        }
        if (options.frames && progress->frame >= *options.frames) return -1.0;
        if (options.seconds && progress->elapsed + 1e-9 >= *options.seconds) return -1.0;
        double delta = ScriptedFrameTime(script, engine, simulated ? 1.0 / 60.0 : measured);
        const bool unseen = session.SkipsDrawing(engine.GetClock().frame + 1);
        if (wantPicture && options.frames && progress->frame + 1 == *options.frames) window.SetCaptureFrames(true);
        session.BeforeFrame(engine);
        engine.RunFrame(delta);
        ++progress->frame;
        progress->elapsed += delta;
        if (window.Offscreen() || unseen) return 0.0;
        int target = engine.GetClock().targetFrameRate;
        if (target <= 0) target = 60;
        return session.Replaying() ? delta : 1.0 / target;
    };
    steps.finish = [run, &audio, rumble, filtered, windowInput]() mutable {
        const std::string& screenshot = run->options.screenshot;
        int code = 0;
        if (!screenshot.empty()) {
            std::string error;
            if (run->window->SavePng(screenshot, error)) {
                Log::Info("Screenshot saved to " + screenshot);
            } else {
                std::cerr << "convoy: --screenshot: " << error << "\n";
                code = 2;
            }
        }
        audio.Close();
        rumble.reset();
        run->engine->RemoveInputSource(windowInput);
        run->engine->SetPresenter(nullptr);
        int finished = run->session->Finish(*run->engine, std::cerr);
        if (run->refusedCode) finished = run->refusedCode;
        code = EndLog(SaveTrace(*run, code ? code : finished));
        run.reset();
        return code;
    };
    return RunWindowLoop(std::move(steps));
}

// Every level load frees the last level's meshes and objects and builds the next one's; with the
// C library's default of handing freed memory at the top of the heap back to the system, each
// load faults those pages in anew. The heap grows in larger steps and keeps what it frees.
void KeepHeapBetweenLevels() {
#if defined(__GLIBC__)
    mallopt(M_TOP_PAD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    KeepHeapBetweenLevels();
    auto run = std::make_shared<Run>();
    RunOptions& options = run->options;
    ParseOutcome parsed = ParseCommandLine(argc, argv, options);
    if (!parsed.run) {
        (parsed.toStderr ? std::cerr : std::cout) << parsed.message << "\n";
        return parsed.exitCode;
    }
    if (options.verbose) Log::SetStderrLevel(LogLevel::Info);
    // Every file the run is told to write is checked before any work: a long run must not end in
    // an output it cannot write, and nothing but an ordinary file or a new name is replaced.
    for (const auto& [option, path] : {std::pair<const char*, const std::string&>{"--record", options.recordFile},
                                       {"--screenshot", options.screenshot},
                                       {"--plot", options.plot},
                                       {"--make-level", options.makeLevelFile}}) {
        std::string error;
        if (!path.empty() && !Files::IsOrdinaryFilePath(path, &error)) {
            std::cerr << "convoy: " << option << ": " << error << "\n";
            return 2;
        }
    }
    if (!options.logFile.empty()) {
        std::string error;
        if (!Log::OpenFile(options.logFile, &error)) {
            std::cerr << "convoy: --log: " << error << "\n";
            return 2;
        }
    }
    // A replay checks its recording against the assets this run plays with.
    if (!options.assetsDir.empty()) AssetFolder::SetPath(options.assetsDir);
    // Without a window a player's run becomes the autopilot's; a replay stays itself. Known before
    // the data folder is chosen: nobody plays the autopilot's run, so it keeps out of the player's.
    auto fallBackToHeadless = [&](const std::string& why) {
        options.headless = true;
        if (!options.replayFile.empty()) {
            std::cerr << "convoy: " << why << ", replaying headless\n";
            return;
        }
        std::cerr << "convoy: " << why << ", running headless with the autopilot for one level\n";
        options.autopilot = true;
        if (!options.levels) options.levels = 1;
    };
    const bool plays = !options.showData && options.setLocal.empty() && options.checkLevels.empty() &&
                       !options.makeLevel && !options.rateLevels;
    if (plays && !options.headless && !DisplayAvailable()) fallBackToHeadless("no display found");
    // A bad script is refused before anything else is said of the run.
    if (plays && !options.inputFile.empty()) {
        std::string error;
        if (!run->script.LoadFile(options.inputFile, error)) {
            std::cerr << "convoy: --input: " << error << "\n";
            return EndLog(2);
        }
    }
    // Before the data folder is first used: a replay plays in a scratch folder of its own.
    run->session = std::make_unique<ReplaySession>(options);
    ReplaySession& session = *run->session;
    if (!session.Prepare(std::cerr)) return 2;
    if (!options.dataDir.empty()) DataFolder::SetPath(options.dataDir);
    // What plays or shows the stored game needs its folder, and says so before anything is written.
    auto dataFolderUsable = [&] {
        if (!DataFolder::Named()) {
            std::cerr << "convoy: no data folder: HOME is not set and XDG_DATA_HOME names no absolute folder; "
                         "name one with --data-dir\n";
            return false;
        }
        std::string error;
        if (!options.dataDir.empty() && !session.Replaying() && !options.showData &&
            !Files::CreateFolders(options.dataDir, &error)) {
            std::cerr << "convoy: --data-dir: " << error << "\n";
            return false;
        }
        return true;
    };
    const bool levelTool = !options.checkLevels.empty() || options.makeLevel || options.rateLevels;
    if (!levelTool && !dataFolderUsable()) return EndLog(2);
    session.CaptureDataFolder();
    if (options.showData || !options.setLocal.empty()) {
        int code = options.setLocal.empty() ? 0 : SetLocal(options.setLocal, std::cout, std::cerr);
        if (code == 0 && options.showData) code = ShowData(std::cout, std::cerr);
        return EndLog(code);
    }

    // The level tools print their own report; of the plays they run only errors reach stderr.
    // They run before any engine exists: the rating forks its plays, each from a clean process.
#ifdef CONVOY_BROWSER_PAGE
    // A page player never runs them, and the page downloads every byte of its program first.
    if (levelTool) {
        std::cerr << "convoy: the level tools run in the desktop program, not in the page\n";
        return EndLog(2);
    }
#else
    auto runTool = [](auto&& tool) {
        Log::SetStderrLevel(LogLevel::Error);
        return EndLog(tool());
    };
    if (!options.checkLevels.empty()) {
        return runTool([&] { return CheckLevels(options.checkLevels, options.seeds, options.jobs, std::cout, std::cerr); });
    }
    if (options.makeLevel) {
        return runTool([&] {
            return MakeLevelFile(options.seed, options.difficulty, options.makeLevelFile, options.seeds, std::cout, std::cerr);
        });
    }
    if (options.rateLevels) {
        RatingRequest request;
        request.files = options.rateFiles;
        request.seeds = options.seeds;
        request.profiles = options.rateProfiles;
        request.json = options.json;
        request.plot = options.plot;
        request.jobs = options.jobs;
        request.recordLosses = options.recordLosses;
        return runTool([&] { return RateLevels(request, std::cout, std::cerr); });
    }
#endif

    EngineSettings settings;
    settings.seed = options.seed;
    settings.screenWidth = options.width;
    settings.screenHeight = options.height;
    Engine& engine = run->engine.emplace(settings);
    engine.SetDebugControls(options.debug);

    ScriptedInput& script = run->script;
    if (!options.inputFile.empty()) engine.AddInputSource(&script);
    if (session.Replaying()) engine.AddInputSource(&session.ReplayScript());
    const ScriptedInput* frameScript = session.Replaying() ? &session.ReplayScript()
                                       : options.inputFile.empty() ? nullptr : &script;

    // A level file that cannot be built would leave its place to a stand-in level: the run is
    // refused instead, naming the file.
    std::vector<std::string> badLevels = RegisterLevelScenes(DefaultLevelsFolder(), kShippedLevels);
    if (!badLevels.empty()) {
        SayBadLevels(badLevels);
        return EndLog(2);
    }
    RegisterContent(kShippedLevels);
    session.RegisterScenes();
    if (!options.levelFile.empty()) {
        std::string name, error;
        if (!RegisterLevelFileScene(options.levelFile, name, error)) {
            std::cerr << "convoy: --level: " << error << "\n";
            return EndLog(2);
        }
        options.scene = name;
        if (options.autopilot && !options.levels) options.levels = 1;
    }
    // An unknown scene is a bad argument: refused before the services write their first records.
    std::string start = options.scene.empty() ? StartSceneName() : options.scene;
    if (!Scenes::IsRegistered(start)) {
        std::cerr << "convoy: --scene: no scene named " << QuoteForLine(start) << "\n";
        return 2;
    }
    if (session.StartsServices()) StartPublisherServices();

    std::unique_ptr<SdlBackend>& window = run->window;
    if (!options.headless) {
        WindowOptions windowOptions;
        windowOptions.width = options.width;
        windowOptions.height = options.height;
        windowOptions.fullscreen = options.fullscreen;
        windowOptions.antialias = options.antialias;
        std::string error;
        window = SdlBackend::Open(windowOptions, error);
        if (!window) {
            fallBackToHeadless("cannot open the window (" + error + ")");
            const std::string folder = options.dataDir;
            if (!session.KeepOutOfPlayersFolder(std::cerr)) return EndLog(2);
            if (options.dataDir != folder) {
                DataFolder::SetPath(options.dataDir);
                session.CaptureDataFolder();
            }
        }
    }
    // Without the window's frames nothing would read the level files still waiting: read them now.
    if (!window) {
        std::vector<std::string> bad;
        ReadWaitingLevelFiles(std::numeric_limits<std::size_t>::max(), bad);
        if (!bad.empty()) {
            SayBadLevels(bad);
            return EndLog(2);
        }
    }
    if (options.headless && !options.screenshot.empty()) {
        std::cerr << "convoy: --screenshot needs the window; no picture is saved in a headless run\n";
    }
    run->autopilot = std::make_unique<Autopilot>(options.levels.value_or(0), MakeSteeringPolicy(options.profile, options.seed));
    // Its per-level lines come from the session's level watcher, as a replay's of its run will.
    if (options.autopilot) engine.AddInputSource(run->autopilot.get());
    session.Begin(engine, start, options.headless);
    if (!options.traceFile.empty()) {
        run->trace = std::make_unique<RunTrace>();
        engine.AddInputSource(run->trace.get());
    }
    // The window loop finishes the session and closes the log itself, once its last frame has run.
    if (window) return RunWindow(std::move(run), frameScript);
    int code = RunHeadless(options, engine, session, frameScript);
    int finished = session.Finish(engine, std::cerr);
    return EndLog(SaveTrace(*run, code ? code : finished));
}
