/*
 * Each poll is in one of two states: looking for a started main car it has not yet followed, or
 * following that car until the game ends. Starting a level notes the diamond balance, load time
 * and scene name; ending it turns them into one result, which is stored and then reported.
 */
#include "autoplay/level_watcher.h"

#include "assembly/CarCompositor.h"
#include "car/CarMovement.h"
#include "engine/engine.h"
#include "flow/GameMonitor.h"
#include "platform/scenes.h"
#include "storage/PlayerPrefsWrapper.h"

LevelWatcher::LevelWatcher() {
    loadListener_ = Scenes::SubscribeLoaded([this](Scene&, LoadSceneMode) {
        lastLoadTime_ = Engine::Current().GetClock().unscaledTime;
        lookForCar_ = true;
    });
}

LevelWatcher::~LevelWatcher() {
    // The load callback captures this object, so it must not outlive it; the engine may already be
    // gone.
    if (Engine* engine = Engine::CurrentOrNull(); engine && loadListener_ >= 0) engine->UnsubscribeSceneLoaded(loadListener_);
}

void LevelWatcher::Poll(long long frame, std::vector<InputEvent>&) {
    if (inLevel_) {
        FollowLevel();
    } else if (lookForCar_ || frame % 6 == 0) {
        // Right after a load the car starts any frame; otherwise a new car without a load is rare
        // enough to look for now and then.
        LookForLevelStart(frame);
    }
}

void LevelWatcher::LookForLevelStart(long long frame) {
    GameMonitor* monitor = GameMonitor::Instance();
    if (!monitor || monitor->IsGameEnded()) return;
    CarCompositor* car = FindMainCar();
    // carId_ is kept after a level ends, so a car still standing there is not counted as a second
    // level.
    if (!car || car->InstanceId() == carId_ || !car->HasStarted()) return;
    carId_ = car->InstanceId();
    car_ = car;
    movement_.Reset();
    inLevel_ = true;
    lookForCar_ = false;
    startFrame_ = frame;
    current_ = AutopilotLevelResult{};
    current_.scene = car->Owner().GetScene() ? car->Owner().GetScene()->Name() : "?";
    diamondsAtStart_ = PlayerPrefsWrapper::Diamonds();
    levelStartTime_ = lastLoadTime_;
    // -1 means not counted yet, since 0 is a real count.
    partsAtFinish_ = -1;
}

void LevelWatcher::FollowLevel() {
    GameMonitor* monitor = GameMonitor::Instance();
    CarCompositor* car = car_.Get();
    if (!monitor || !car || car->IsPendingRemoval()) {
        // The level went away unfinished (a scene load from a menu): nothing to report.
        inLevel_ = false;
        return;
    }
    CarMovement* movement = MovementOf(*car, movement_);
    // Taken once, when the car first stops being drivable: with 7 parts then and 2 at the end, 7
    // is reported.
    if (partsAtFinish_ < 0 && movement && !movement->Interactable()) partsAtFinish_ = SwitchedOnParts(*car);
    if (!monitor->IsGameEnded()) return;
    AutopilotLevelResult result = current_;
    result.won = monitor->IsGameWinned();
    result.diamonds = PlayerPrefsWrapper::Diamonds() - diamondsAtStart_;
    result.parts = partsAtFinish_ >= 0 ? partsAtFinish_ : SwitchedOnParts(*car);
    result.seconds = Engine::Current().GetClock().unscaledTime - levelStartTime_;
    inLevel_ = false;
    results_.push_back(result);
    if (reporter_) reporter_(result);
}
