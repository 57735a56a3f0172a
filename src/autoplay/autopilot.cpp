#include "autoplay/autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "assembly/CarCompositor.h"
#include "assembly/CarDecompositor.h"
#include "car/CarMovement.h"
#include "content/level_file.h"
#include "engine/canvas/canvas_system.h"
#include "engine/engine.h"
#include "flow/GameMonitor.h"
#include "platform/canvas.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/scenes.h"
#include "platform/time.h"
#include "storage/PlayerPrefsWrapper.h"
#include "track/Diamond.h"
#include "track/ObstacleAbstract.h"
#include "track/ObstacleCylinder.h"
#include "track/ObstacleSideMover.h"
#include "track/TrackHazard.h"
#include "shop/InterstitialBreaks.h"
#include "ui/FailMenu.h"
#include "ui/WinMenu.h"

namespace {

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

// Half the extent across and along the road of what the object's colliders cover.
Vec2 ColliderReach(SceneObject& object, Vec2 otherwise) {
    Vec3 scale = object.GetTransform().LossyScale();
    if (auto* box = object.GetComponent<BoxCollider>()) {
        return Vec2(0.5f * std::abs(box->Size().x * scale.x), 0.5f * std::abs(box->Size().z * scale.z));
    }
    if (auto* capsule = object.GetComponent<CapsuleCollider>()) {
        return Vec2(capsule->Radius() * std::abs(scale.x), capsule->Radius() * std::abs(scale.z));
    }
    return otherwise;
}

}  // namespace

int SwitchedOnParts(CarCompositor& car) {
    CarDecompositor* decompositor = car.Decompositor();
    return decompositor ? decompositor->SwitchedOnPartCount() : 0;
}

CarMovement* MovementOf(CarCompositor& car, Ref<CarMovement>& kept) {
    CarMovement* movement = kept.Get();
    if (!movement || movement->IsPendingRemoval()) {
        movement = car.GetComponent<CarMovement>();
        kept.Reset(movement);
    }
    return movement;
}

CarCompositor* FindMainCar() {
    CarCompositor* found = nullptr;
    SceneObject::ForEachLoadedObject([&](SceneObject& o) {
        if (found || !o.ActiveInHierarchy() || o.IsPendingRemoval()) return;
        if (auto* c = o.GetComponent<CarCompositor>(); c && c->_isMainCar) found = c;
    });
    return found;
}

Autopilot::Autopilot(int levels, std::unique_ptr<SteeringPolicy> policy)
    : levelsToPlay_(levels), policy_(policy ? std::move(policy) : MakeSteeringPolicy("oracle")) {
    // A bot sits through no ads: the breaks between its levels end at once, as they always did.
    InterstitialBreaks::SetSkipped(true);
}

void Autopilot::SurveyRoad() {
    road_.clear();
    SceneObject::ForEachLoadedObject([&](SceneObject& o) {
        if (!o.ActiveInHierarchy() || o.IsPendingRemoval()) return;
        Vec3 p = o.GetTransform().Position();
        if (o.CompareTag("OnRoadPart")) {
            Vec2 reach = ColliderReach(o, Vec2(0.5f));
            road_.push_back({RoadThing::RoadPart, p.x, p.z, 0.5f, &o, nullptr, reach.x, reach.y, nullptr});
        } else if (TrackHazard* hazard = o.GetComponent<TrackHazard>()) {
            // A long hazard is seen as a row of short ones; a moving one says where it blocks.
            for (const HazardSight& s : hazard->Sights()) {
                road_.push_back({RoadThing::Obstacle, s.x, s.z, s.halfWidth, &o, nullptr, s.halfWidth, s.halfDepth,
                                 s.moving ? hazard : nullptr});
            }
        } else if (o.GetComponent<ObstacleAbstract>() || o.GetComponent<ObstacleCylinder>()) {
            float shown = VisibleHalfWidth(o);
            Vec2 reach = ColliderReach(o, Vec2(shown, 0.5f));
            road_.push_back({RoadThing::Obstacle, p.x, p.z, shown, &o, o.GetComponent<ObstacleSideMover>(), reach.x, reach.y,
                             nullptr});
        } else if (o.GetComponent<Diamond>()) {
            Vec2 reach = ColliderReach(o, Vec2(0.4f));
            road_.push_back({RoadThing::Gem, p.x, p.z, 0.4f, &o, nullptr, reach.x, reach.y, nullptr});
        }
    });
    std::sort(road_.begin(), road_.end(), [](const RoadThing& l, const RoadThing& r) { return l.z < r.z; });
    policy_->BeginLevel(road_);
}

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
    // The form's button lives as long as the form: it is looked for among the controls only
    // until it has been seen once.
    Button* accept = accept_.Get();
    if (!accept) {
        if (CanvasSystem* canvas = Engine::Current().FindSystem<CanvasSystem>()) {
            for (const Ref<Selectable>& control : canvas->Selectables()) {
                Selectable* s = control.Get();
                if (!s || s->IsPendingRemoval() || s->Owner().Name() != "AcceptButton") continue;
                if ((accept = s->Owner().GetComponent<Button>())) break;
            }
        }
        accept_ = accept;
    }
    if (accept && !accept->Owner().ActiveInHierarchy()) accept = nullptr;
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
        partsSeen_ = SwitchedOnParts(*car);
        knockOffs_ = 0;
        endZ_ = car->GetTransform().Position().z;
        car_ = car;
        movement_.Reset();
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
    CarMovement* movement = MovementOf(*car, movement_);
    bool driving = movement && movement->Interactable();
    // A car still driving when the game ends has just lost its last parts: they count too.
    if (driving) CountKnockOffs(*car);
    if (driving && !monitor->IsGameEnded()) endZ_ = car->GetTransform().Position().z;
    if (partsAtFinish_ < 0 && movement && !movement->Interactable()) {
        partsAtFinish_ = SwitchedOnParts(*car);
        endZ_ = car->GetTransform().Position().z;
        if (endAtFinish_ && !monitor->IsGameEnded()) {
            // From the finish on nothing can reach the car: what is left of the level is the
            // passengers' show, each of them worth the diamond they will be paid.
            Release(out);
            EndLevel(*car, true);
            phase_ = Phase::Ended;
            return;
        }
    }
    if (monitor->IsGameEnded()) {
        Release(out);
        EndLevel(*car, false);
        phase_ = Phase::Ended;
        return;
    }
    if (!driving || !policy_->Steers()) {
        Release(out);
        return;
    }
    float w = static_cast<float>(Screen::Width());
    float h = static_cast<float>(Screen::Height());
    Vec3 p = car->GetTransform().Position();
    if (!holding_) {
        pressAt_ = Vec2(w * 0.5f, h * 0.35f);
        pressCarX_ = p.x;
        policy_->Pressed(p.x);
        out.push_back({InputEvent::Type::PointerDown, pressAt_});
        holding_ = true;
        pointerX_ = pressAt_.x;
        return;
    }
    float yaw = car->GetTransform().EulerAngles().y - 180.0f;
    float target = policy_->Target(DriveView{p, yaw, road_, Time::FrameCount()});
    float wanted = pressAt_.x + (target - pressCarX_) * (w / 4.0f) / kLevelRoadHalfWidth;
    // A finger slides; it does not jump across the screen.
    float maxStep = policy_->FingerStep() * w / 540.0f;
    pointerX_ += math::Clamp(wanted - pointerX_, -maxStep, maxStep);
    pointerX_ = math::Clamp(pointerX_, 0.0f, w - 1.0f);
    out.push_back({InputEvent::Type::PointerMove, Vec2(pointerX_, pressAt_.y)});
}

// Parts only leave the chain by knocks while the car drives: the finish takes them off later.
void Autopilot::CountKnockOffs(CarCompositor& car) {
    int parts = SwitchedOnParts(car);
    if (parts < partsSeen_) knockOffs_ += partsSeen_ - parts;
    partsSeen_ = parts;
}

void Autopilot::EndLevel(CarCompositor& car, bool atFinish) {
    GameMonitor* monitor = GameMonitor::Instance();
    AutopilotLevelResult result;
    result.scene = scene_;
    result.won = atFinish || monitor->IsGameWinned();
    result.diamonds = PlayerPrefsWrapper::Diamonds() - diamondsAtStart_ + (atFinish ? car.TotalCaharcters() : 0);
    result.parts = partsAtFinish_ >= 0 ? partsAtFinish_ : SwitchedOnParts(car);
    result.seconds = Engine::Current().GetClock().unscaledTime - levelStartTime_;
    for (const RoadThing& thing : road_) {
        if (thing.kind != RoadThing::Gem) continue;
        ++result.gemsPlaced;
        if (!thing.StillThere()) ++result.gemsTaken;
    }
    result.knockOffs = knockOffs_;
    result.endZ = endZ_;
    results_.push_back(result);
    if (reporter_) reporter_(result);
    endedFrame_ = Time::FrameCount();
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
