#include "app/autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "assembly/CarCompositor.h"
#include "assembly/CarDecompositor.h"
#include "car/CarMovement.h"
#include "engine/engine.h"
#include "flow/GameMonitor.h"
#include "platform/canvas.h"
#include "platform/input.h"
#include "platform/rendering.h"
#include "platform/scenes.h"
#include "platform/time.h"
#include "storage/PlayerPrefsWrapper.h"
#include "track/Diamond.h"
#include "track/ObstacleAbstract.h"
#include "track/ObstacleCylinder.h"
#include "track/ObstacleSideMover.h"
#include "ui/FailMenu.h"
#include "ui/WinMenu.h"

namespace {

constexpr float kCarHalfWidth = 0.65f;
constexpr float kBorder = 1.85f;
constexpr float kSpeed = 10.0f;       // units per second: 0.2 per 0.02 s step
constexpr float kLookAhead = 28.0f;   // about what a player sees of the road ahead
constexpr float kSteerRate = 4.0f;    // the car closes on its target x at this rate per second

// Half the width across the road of what an object shows, from its meshes as placed.
float VisibleHalfWidth(SceneObject& object) {
    float lo = std::numeric_limits<float>::max(), hi = -lo;
    for (MeshHolder* holder : object.GetComponentsInChildren<MeshHolder>(false)) {
        if (!holder->HasMesh()) continue;
        Transform& t = holder->GetTransform();
        for (const Vec3& v : holder->GetMesh()->vertices) {
            float x = t.TransformPoint(v).x;
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
    }
    if (lo > hi) return 0.4f;
    float centre = object.GetTransform().Position().x;
    return std::max(hi - centre, centre - lo);
}

}  // namespace

void Autopilot::SurveyRoad() {
    road_.clear();
    SceneObject::ForEachLoadedObject([&](SceneObject& o) {
        if (!o.ActiveInHierarchy() || o.IsPendingRemoval()) return;
        Vec3 p = o.GetTransform().Position();
        if (o.CompareTag("OnRoadPart")) {
            road_.push_back({Thing::RoadPart, p.x, p.z, 0.5f, &o, nullptr});
        } else if (o.GetComponent<ObstacleAbstract>() || o.GetComponent<ObstacleCylinder>()) {
            road_.push_back({Thing::Obstacle, p.x, p.z, VisibleHalfWidth(o), &o, o.GetComponent<ObstacleSideMover>()});
        } else if (o.GetComponent<Diamond>()) {
            road_.push_back({Thing::Gem, p.x, p.z, 0.4f, &o, nullptr});
        }
    });
    std::sort(road_.begin(), road_.end(), [](const Thing& l, const Thing& r) { return l.z < r.z; });
}

namespace {

// Where the car would be `t` seconds from now when steered towards `target` from `x0`.
float CarXAt(float x0, float target, float t) { return target + (x0 - target) * std::exp(-kSteerRate * t); }

float ThingXAt(const Autopilot::Thing& thing, float t) {
    if (!thing.mover || !thing.mover->_move) return thing.x;
    return 2.0f * thing.mover->Dir() * std::sin(thing.mover->SideSpeed() * (Time::GameTime() + t));
}

// Scores holding the pointer for one target x over the road ahead: obstacles outweigh all.
float Score(float target, float x0, float z0, float lastTarget, const std::vector<const Autopilot::Thing*>& things) {
    using Thing = Autopilot::Thing;
    float score = -0.3f * std::abs(target - lastTarget) - 0.05f * std::abs(target);
    for (const Thing* seen : things) {
        const Thing& thing = *seen;
        float dz = thing.z - z0;
        if (thing.kind == Thing::Obstacle) {
            // The car's length passes the obstacle over a stretch of time, not at one moment.
            for (float lead = -1.6f; lead <= 1.6f; lead += 0.8f) {
                float t = std::max(0.0f, (dz + lead) / kSpeed);
                float gap = std::abs(CarXAt(x0, target, t) - ThingXAt(thing, t));
                float clearance = gap - (kCarHalfWidth + thing.halfWidth);
                if (clearance < 0.35f) score -= (1000.0f + 200.0f * (0.35f - clearance)) / (1.0f + t);
            }
            continue;
        }
        if (dz < -0.5f) continue;
        float t = std::max(0.0f, dz / kSpeed);
        float gap = std::abs(CarXAt(x0, target, t) - thing.x);
        float reach = kCarHalfWidth + thing.halfWidth;
        // Aim at the middle of a thing: a touch at the very edge is easily missed.
        if (gap < reach) score += (thing.kind == Thing::RoadPart ? 40.0f : 8.0f) * (1.0f - 0.5f * gap / reach) / (1.0f + t);
    }
    return score;
}

int SwitchedOnParts(CarCompositor& car) {
    CarDecompositor* decompositor = car.Decompositor();
    if (!decompositor) return 0;
    int count = 0;
    for (const auto& part : decompositor->AllOpennedPartsFromAllCar()) count += part ? 1 : 0;
    return count;
}

CarCompositor* FindMainCar() {
    CarCompositor* found = nullptr;
    SceneObject::ForEachLoadedObject([&](SceneObject& o) {
        if (found || !o.ActiveInHierarchy() || o.IsPendingRemoval()) return;
        if (auto* c = o.GetComponent<CarCompositor>(); c && c->_isMainCar) found = c;
    });
    return found;
}

}  // namespace

Autopilot::~Autopilot() {
    if (Engine* engine = Engine::CurrentOrNull(); engine && loadListener_ >= 0) engine->UnsubscribeSceneLoaded(loadListener_);
}

std::string Autopilot::SummaryLine(const AutopilotLevelResult& r) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", r.seconds);
    return r.scene + " " + (r.won ? "won" : "lost") + " diamonds " + std::to_string(r.diamonds) + " parts " +
           std::to_string(r.parts) + " seconds " + seconds;
}

void Autopilot::Release(std::vector<InputEvent>& out) {
    if (!holding_) return;
    out.push_back({InputEvent::Type::PointerUp, pressAt_});
    holding_ = false;
}

bool Autopilot::ClickButton(long long frame, const std::vector<std::string>& names, std::vector<InputEvent>& out) {
    for (const std::string& name : names) {
        Button* chosen = nullptr;
        SceneObject::ForEachLoadedObject([&](SceneObject& o) {
            if (chosen || !o.ActiveInHierarchy() || o.Name() != name) return;
            auto* button = o.GetComponent<Button>();
            if (!button || !button->Interactable()) return;
            chosen = button;
        });
        if (chosen && Tap(frame, *chosen, out)) return true;
    }
    return false;
}

bool Autopilot::Tap(long long frame, Button& button, std::vector<InputEvent>& out) {
    RectTransform* rect = button.GetRectTransform();
    if (!rect) return false;
    Vec2 at = rect->ScreenRect().Center();
    // A player taps a button that has come to rest, not one still sliding in.
    bool resting = at == lastSeenButton_;
    lastSeenButton_ = at;
    if (!resting) return false;
    if (at.x < 0 || at.y < 0 || at.x > static_cast<float>(Screen::Width()) || at.y > static_cast<float>(Screen::Height())) {
        return false;  // still sliding in
    }
    out.push_back({InputEvent::Type::PointerDown, at});
    releaseNext_ = true;
    pressAt_ = at;
    lastClickFrame_ = frame;
    return true;
}

bool Autopilot::AnswerConsent(long long frame, std::vector<InputEvent>& out) {
    Button* accept = nullptr;
    SceneObject::ForEachLoadedObject([&](SceneObject& o) {
        if (!accept && o.ActiveInHierarchy() && o.Name() == "AcceptButton") accept = o.GetComponent<Button>();
    });
    consentUp_ = accept && accept->Interactable();
    if (!consentUp_) return false;
    if (holding_) {
        Release(out);
        return true;
    }
    Tap(frame, *accept, out);
    return true;
}

void Autopilot::Poll(long long frame, std::vector<InputEvent>& out) {
    // The driver only looks for a new car now and then; the load tells exactly when a level began.
    if (loadListener_ < 0) {
        loadListener_ = Scenes::SubscribeLoaded(
            [this](Scene&, LoadSceneMode) { lastLoadTime_ = Engine::Current().GetClock().unscaledTime; });
    }
    if (releaseNext_) {
        out.push_back({InputEvent::Type::PointerUp, pressAt_});
        releaseNext_ = false;
        return;
    }
    // A consent form comes first, whatever is under it: a player lets go of the car, answers the
    // form and only then plays on.
    if ((frame % 6 == 0 || consentUp_) && AnswerConsent(frame, out)) return;
    switch (phase_) {
        case Phase::Menus: Menus(frame, out); break;
        case Phase::Driving: Drive(out); break;
        case Phase::Ended: AfterLevel(frame, out); break;
    }
}

void Autopilot::Menus(long long frame, std::vector<InputEvent>& out) {
    // A player glances at the screen now and then, not every frame.
    if (frame % 6 != 0) return;
    GameMonitor* monitor = GameMonitor::Instance();
    CarCompositor* car = FindMainCar();
    if (monitor && car && car->InstanceId() != carId_ && !monitor->IsGameEnded() && car->HasStarted()) {
        carId_ = car->InstanceId();
        scene_ = car->Owner().GetScene() ? car->Owner().GetScene()->Name() : "?";
        diamondsAtStart_ = PlayerPrefsWrapper::Diamonds();
        levelStartTime_ = lastLoadTime_;
        partsAtFinish_ = -1;
        car_ = car;
        SurveyRoad();
        phase_ = Phase::Driving;
        return;
    }
    // A player takes a moment to read a screen before tapping.
    if (frame - lastClickFrame_ < 45) return;
    if (!results_.empty() && frame >= resumeAfter_ && monitor && monitor->IsGameEnded()) {
        phase_ = Phase::Ended;
        return;
    }
    ClickButton(frame, {"PlayButton"}, out);
}

void Autopilot::Drive(std::vector<InputEvent>& out) {
    GameMonitor* monitor = GameMonitor::Instance();
    CarCompositor* car = car_.Get();
    if (!monitor || !car || car->IsPendingRemoval()) {
        Release(out);
        phase_ = Phase::Menus;
        return;
    }
    auto* movement = car->GetComponent<CarMovement>();
    if (partsAtFinish_ < 0 && movement && !movement->Interactable()) partsAtFinish_ = SwitchedOnParts(*car);
    if (monitor->IsGameEnded()) {
        Release(out);
        AutopilotLevelResult result;
        result.scene = scene_;
        result.won = monitor->IsGameWinned();
        result.diamonds = PlayerPrefsWrapper::Diamonds() - diamondsAtStart_;
        result.parts = partsAtFinish_ >= 0 ? partsAtFinish_ : SwitchedOnParts(*car);
        result.seconds = Engine::Current().GetClock().unscaledTime - levelStartTime_;
        results_.push_back(result);
        if (reporter_) reporter_(result);
        endedFrame_ = Time::FrameCount();
        phase_ = Phase::Ended;
        return;
    }
    if (!movement || !movement->Interactable()) {
        Release(out);
        return;
    }
    float w = static_cast<float>(Screen::Width());
    float h = static_cast<float>(Screen::Height());
    Vec3 p = car->GetTransform().Position();
    if (!holding_) {
        pressAt_ = Vec2(w * 0.5f, h * 0.35f);
        pressCarX_ = p.x;
        lastTarget_ = p.x;
        out.push_back({InputEvent::Type::PointerDown, pressAt_});
        holding_ = true;
        pointerX_ = pressAt_.x;
        return;
    }
    // The stretch of road a player sees ahead: what is still there of it.
    std::vector<const Thing*> things;
    for (const Thing& thing : road_) {
        if (thing.z < p.z - 1.5f) continue;
        if (thing.z > p.z + kLookAhead) break;
        SceneObject* o = thing.object.Get();
        if (!o || o->IsPendingRemoval() || !o->ActiveInHierarchy()) continue;
        things.push_back(&thing);
    }
    float best = lastTarget_, bestScore = -std::numeric_limits<float>::max();
    for (int i = 0; i <= 24; ++i) {
        float target = -kBorder + 2.0f * kBorder * static_cast<float>(i) / 24.0f;
        float s = Score(target, p.x, p.z, lastTarget_, things);
        if (s > bestScore) {
            bestScore = s;
            best = target;
        }
    }
    lastTarget_ = best;
    float wanted = pressAt_.x + (best - pressCarX_) * (w / 4.0f) / kBorder;
    // A finger slides; it does not jump across the screen.
    float maxStep = 14.0f * w / 540.0f;
    pointerX_ += math::Clamp(wanted - pointerX_, -maxStep, maxStep);
    pointerX_ = math::Clamp(pointerX_, 0.0f, w - 1.0f);
    out.push_back({InputEvent::Type::PointerMove, Vec2(pointerX_, pressAt_.y)});
}

void Autopilot::AfterLevel(long long frame, std::vector<InputEvent>& out) {
    if (levelsToPlay_ > 0 && static_cast<int>(results_.size()) >= levelsToPlay_) {
        out.push_back({InputEvent::Type::Quit, Vec2(0)});
        return;
    }
    if (Time::FrameCount() - endedFrame_ < 60 || frame - lastClickFrame_ < 45) return;
    // The big button of the menu that came up: next level after a win, try again after a loss.
    bool won = !results_.empty() && results_.back().won;
    Button* button = nullptr;
    SceneObject::ForEachLoadedObject([&](SceneObject& o) {
        if (button || !o.ActiveInHierarchy()) return;
        bool menu = won ? o.GetComponent<WinMenu>() != nullptr : o.GetComponent<FailMenu>() != nullptr;
        if (!menu) return;
        for (Button* b : o.GetComponentsInChildren<Button>(false)) {
            if (b->Interactable()) {
                button = b;
                return;
            }
        }
    });
    // Until the next level has started, look again now and then: a tap on a menu still
    // sliding in may miss.
    if (button) Tap(frame, *button, out);
    phase_ = Phase::Menus;
    resumeAfter_ = frame + 45;
}
