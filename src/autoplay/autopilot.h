// The autopilot: a bot player. It reads the scene as a player sees it (road parts, obstacles
// and diamonds ahead of the car, buttons on the screen) and moves the pointer through the same
// input layer as a person: it presses play on the start menu, accepts a consent form if one is
// shown, holds and drags the pointer to steer, and presses the next-level or try-again button.
// How it steers is its steering policy's business (steering.h); this is the hand and the eyes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "autoplay/steering.h"
#include "engine/input_state.h"
#include "platform/object.h"

struct AutopilotLevelResult {
    std::string scene;
    bool won = false;
    int diamonds = 0;  // earned in the level
    int parts = 0;     // switched on across the chain when the car reached the finish (or was lost)
    double seconds = 0;  // simulated time from the level scene's load to the level's end
    int gemsPlaced = 0;  // diamonds lying on the road when the level started
    int gemsTaken = 0;   // of those, the ones collected
    int knockOffs = 0;   // parts knocked off the chain
    float endZ = 0;      // where the car was when the level was decided: at the finish or at the loss
};

class Button;
class CarCompositor;
class CarMovement;

// What the autopilot and the level watcher read of a level: the player's car among the loaded
// objects (none between levels), and the parts switched on across its chain.
CarCompositor* FindMainCar();
int SwitchedOnParts(CarCompositor& car);
// The car's movement, read each frame: the one `kept` from before while it lives, else asked of
// the car (and kept), so a frame does not search the car's components.
CarMovement* MovementOf(CarCompositor& car, Ref<CarMovement>& kept);

class Autopilot : public InputSource {
public:
    // `levels` > 0 asks the engine to quit once that many levels have ended. Without a policy
    // the oracle steers.
    explicit Autopilot(int levels = 0, std::unique_ptr<SteeringPolicy> policy = nullptr);
    ~Autopilot() override;
    Autopilot(const Autopilot&) = delete;
    Autopilot& operator=(const Autopilot&) = delete;
    void Poll(long long frame, std::vector<InputEvent>& out) override;

    // Called with each ended level, in order.
    void SetReporter(std::function<void(const AutopilotLevelResult&)> reporter) { reporter_ = std::move(reporter); }
    const std::vector<AutopilotLevelResult>& Results() const { return results_; }
    static std::string SummaryLine(const AutopilotLevelResult& result);
    // Ends each level when the car stops at the finish, counted as won, instead of after the
    // passengers' show: for rating levels, where only the outcome counts.
    void SetEndAtFinish(bool value) { endAtFinish_ = value; }

private:
    enum class Phase { Menus, Driving, Ended };
    void Menus(long long frame, std::vector<InputEvent>& out);
    void Drive(std::vector<InputEvent>& out);
    void AfterLevel(long long frame, std::vector<InputEvent>& out);
    bool ClickButton(long long frame, const std::vector<std::string>& names, std::vector<InputEvent>& out);
    bool Tap(long long frame, Button& button, std::vector<InputEvent>& out);
    bool AnswerConsent(long long frame, std::vector<InputEvent>& out);
    void Release(std::vector<InputEvent>& out);
    void SurveyRoad();
    void CountKnockOffs(CarCompositor& car);
    // `atFinish`: the car has just stopped at the finish, and the passengers aboard are paid.
    void EndLevel(CarCompositor& car, bool atFinish);

    int levelsToPlay_;
    bool endAtFinish_ = false;
    std::unique_ptr<SteeringPolicy> policy_;
    Phase phase_ = Phase::Menus;
    bool holding_ = false;
    bool consentUp_ = false;  // a consent form is on screen: nothing else until it is answered
    Ref<Button> accept_;      // the consent form's accept button, once seen
    bool releaseNext_ = false;
    Vec2 pressAt_{0, 0};
    float pressCarX_ = 0;
    float pointerX_ = 0;
    long long lastClickFrame_ = -1000;
    long long resumeAfter_ = 0;
    Vec2 lastSeenButton_{-1, -1};
    long long endedFrame_ = 0;
    int diamondsAtStart_ = 0;
    int loadListener_ = -1;
    double lastLoadTime_ = 0;   // when the newest scene finished loading: a level starts there
    double levelStartTime_ = 0;
    int partsAtFinish_ = -1;
    int partsSeen_ = 0;
    int knockOffs_ = 0;
    float endZ_ = 0;
    std::string scene_;
    unsigned long long carId_ = 0;
    Ref<CarCompositor> car_;
    Ref<CarMovement> movement_;  // the car's, kept while it lives
    std::vector<RoadThing> road_;
    std::vector<AutopilotLevelResult> results_;
    std::function<void(const AutopilotLevelResult&)> reporter_;
};
