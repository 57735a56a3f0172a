// Watches levels start and end, whoever plays them, and gives each ended level's result: the
// per-level lines of a run come from here whether the autopilot, a script, a replay or a person
// drives. It is polled with the input, so it reads the game at the same moment the autopilot does.
#pragma once

#include <functional>
#include <vector>

#include "autoplay/autopilot.h"
#include "engine/input_state.h"
#include "platform/object.h"

class CarCompositor;

class LevelWatcher : public InputSource {
public:
    LevelWatcher();
    ~LevelWatcher() override;
    LevelWatcher(const LevelWatcher&) = delete;
    LevelWatcher& operator=(const LevelWatcher&) = delete;

    // Adds no events: it only looks.
    void Poll(long long frame, std::vector<InputEvent>& out) override;

    // Called with each ended level, in order, on the frame it ended.
    void SetReporter(std::function<void(const AutopilotLevelResult&)> reporter) { reporter_ = std::move(reporter); }
    const std::vector<AutopilotLevelResult>& Results() const { return results_; }
    // The frame the level now being played started on, or the last one between levels (0 before any).
    long long LevelStartFrame() const { return startFrame_; }

private:
    void LookForLevelStart(long long frame);
    void FollowLevel();

    int loadListener_ = -1;
    bool lookForCar_ = true;     // a scene loaded: its car may start any frame now
    double lastLoadTime_ = 0;
    bool inLevel_ = false;
    unsigned long long carId_ = 0;
    Ref<CarCompositor> car_;
    Ref<CarMovement> movement_;  // the car's, kept while it lives
    long long startFrame_ = 0;
    AutopilotLevelResult current_;
    int diamondsAtStart_ = 0;
    double levelStartTime_ = 0;
    int partsAtFinish_ = -1;
    std::vector<AutopilotLevelResult> results_;
    std::function<void(const AutopilotLevelResult&)> reporter_;
};
