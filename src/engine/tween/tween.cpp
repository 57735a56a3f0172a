// The platform tween API: checks the arguments, captures start values and hands records over to
// the tween engine.
#include "platform/tween.h"

#include <cmath>
#include <string>

#include "engine/engine.h"
#include "engine/tween/tween_engine.h"
#include "platform/canvas.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/scene_object.h"
#include "platform/text.h"

namespace {

// These overloads let one bad component reject a whole vector or quaternion before it reaches a
// record.
bool Finite(float v) { return std::isfinite(v); }
bool Finite(Vec2 v) { return Finite(v.x) && Finite(v.y); }
bool Finite(Vec3 v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
bool Finite(Quat q) { return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w); }

// Negative and non-finite durations become 0 (the tween jumps to its end on its first step).
float CheckedDuration(const char* kind, float duration) {
    // Zero is accepted as it is, without a warning. NaN and both infinities fail the first test,
    // and a negative length such as -2 fails the second.
    if (std::isfinite(duration) && duration >= 0.0f) return duration;
    Log::Warning(std::string("Tween ") + kind + ": duration " + FloatToText(duration) + " is not a length of time; using 0");
    return 0.0f;
}

// Returns false so that bool checks can return the call directly. Functions that return a Tween
// ignore the result and return an empty handle themselves.
bool Refuse(const char* kind, const char* what, const char* reason = "is not a finite number") {
    Log::Warning(std::string("Tween ") + kind + " not started: " + what + " " + reason);
    return false;
}

// Records hold their end points as Vec4 whatever the kind of tween. Vectors leave w at 0 and
// quaternions are stored in x, y, z, w order, which the engine has to undo when it builds a Quat
// again.
Vec4 V4(Vec3 v) { return Vec4(v, 0.0f); }
Vec4 V4(Quat q) { return Vec4(q.x, q.y, q.z, q.w); }

// Gives the id of the object that owns a component, or 0 when the target is not a component.
// KillAll compares it too, so killing by the owner also reaches tweens on its components.
unsigned long long ObjectIdOf(const Object* object) {
    if (const auto* c = dynamic_cast<const Component*>(object)) return c->Owner().InstanceId();
    return 0;
}

// Fills the part of a record that all tweens on an object share. The ids are copied now, so
// matching by id never has to go through the target reference. The caller still has to set the
// start and end values.
TweenRecord OnTarget(Object& target, TweenKind kind, float duration, Ease ease) {
    TweenRecord r;
    r.kind = kind;
    r.duration = duration;
    r.ease = EaseFunctionOf(ease);
    r.needsTarget = true;
    r.target.Reset(&target);
    r.targetId = target.InstanceId();
    r.objectId = ObjectIdOf(&target);
    return r;
}

// The target is tested through the record's own reference, so a removed object yields an empty
// handle and takes no slot in the engine.
Tween StartOnTarget(TweenRecord&& r) {
    if (!r.target) return {};  // removed already: nothing to move
    return TweenEngine::Get().Start(std::move(r));
}

// Shared start for whole-vector tweens. The caller reads the start value, and it stays fixed from
// this call on, even if a delay is set afterwards. The kind must fit the real type of the target,
// because the engine casts by kind alone.
Tween Vector(Transform& target, TweenKind kind, Vec3 from, Vec3 to, float duration, bool snapping, const char* name) {
    if (!Finite(to)) {
        Refuse(name, "the target value");
        return {};
    }
    TweenRecord r = OnTarget(target, kind, CheckedDuration(name, duration), Ease::OutQuad);
    r.from = V4(from);
    r.to = V4(to);
    r.snapping = snapping;
    return StartOnTarget(std::move(r));
}

// Only one coordinate is stored, in the x field of from and to, whichever axis is meant. MoveY to
// 5 from a height of 2 gives axis 1, from.x 2 and to.x 5. The other two coordinates are read again
// at each write, so separate tweens can move X and Y of one transform at the same time.
Tween Axis(Transform& target, bool world, int axis, float to, float duration, bool snapping, const char* name) {
    if (!Finite(to)) {
        Refuse(name, "the target value");
        return {};
    }
    TweenRecord r = OnTarget(target, world ? TweenKind::MoveAxis : TweenKind::LocalMoveAxis,
                             CheckedDuration(name, duration), Ease::OutQuad);
    Vec3 p = world ? target.Position() : target.LocalPosition();
    r.axis = static_cast<uint8_t>(axis);
    r.from.x = p[axis];
    r.to.x = to;
    r.snapping = snapping;
    return StartOnTarget(std::move(r));
}

// Both end points are stored as quaternions, so the turn follows the arc between them and full
// revolutions in the request are lost.
Tween Turn(Transform& target, bool world, Quat to, float duration, const char* name) {
    // A quaternion of nearly zero length has no direction, and normalizing it would divide by
    // almost nothing.
    if (!Finite(to) || glm::dot(to, to) < 1e-12f) {
        Refuse(name, "the target", "is not a rotation");
        return {};
    }
    to = glm::normalize(to);
    Quat from = world ? target.Rotation() : target.LocalRotation();
    // A quaternion and its negative describe the same rotation. A negative dot product means that
    // this sign lies on the long arc, so flipping it leaves the target unchanged and shortens the
    // path.
    if (glm::dot(from, to) < 0.0f) to = -to;  // the shorter way round
    TweenRecord r = OnTarget(target, world ? TweenKind::Rotation : TweenKind::LocalRotation,
                             CheckedDuration(name, duration), Ease::OutQuad);
    r.from = V4(from);
    r.to = V4(to);
    return StartOnTarget(std::move(r));
}

// Vibrato counts segments per second: 10 over 0.55 seconds is 5.5, cut to 5. The minimum of 2
// leaves room for one displaced point and the return to zero, and keeps the n - 1 divisors in the
// path builders above zero.
int SegmentCount(int vibrato, float duration) {
    int n = static_cast<int>(static_cast<float>(std::max(0, vibrato)) * duration);
    return std::max(2, n);
}

// Each shake turns from the reverse of the previous one by up to `randomness` degrees.
Vec3 NextDirection(Vec3 previous, float randomness, bool planar) {
    // At 0 the direction simply flips each time. At 180 the planar case can turn to any angle.
    float r = math::Clamp(randomness, 0.0f, 180.0f);
    if (planar) {
        // The reverse of the previous direction is the middle of the random range: from (0, 1) the
        // base angle is -90 degrees, and 30 degrees of randomness gives something from -120 to
        // -60.
        float angle = std::atan2(-previous.y, -previous.x) + Random::Range(-r, r) * math::kDeg2Rad;
        return Vec3(std::cos(angle), std::sin(angle), 0.0f);
    }
    // The x and y angles are drawn independently, each within the limit, and there is no roll.
    Quat turn = math::Euler(Random::Range(-r, r), Random::Range(-r, r), 0.0f);
    Vec3 d = turn * -previous;
    float len = glm::length(d);
    // Renormalizing keeps rounding errors from building up over a long chain of directions. The X
    // axis stands in if the length has collapsed.
    return len > 1e-6f ? d / len : Vec3(1, 0, 0);
}

// Builds offsets from the resting value, not absolute values. The engine starts from a zero offset
// and spends an equal share of the eased range on the way to each point. All random numbers are
// drawn here, so later loops of the same tween repeat the same shake.
std::vector<Vec3> ShakePath(float duration, Vec3 strength, int vibrato, float randomness, bool fadeOut, bool planar) {
    const int n = SegmentCount(vibrato, duration);
    std::vector<Vec3> points;
    points.reserve(static_cast<size_t>(n));
    Vec3 dir;
    if (planar) {
        float a = Random::Range(0.0f, 360.0f) * math::kDeg2Rad;
        dir = Vec3(std::cos(a), std::sin(a), 0.0f);
    } else {
        dir = Random::OnUnitSphere();
    }
    for (int i = 0; i < n - 1; ++i) {
        if (i > 0) dir = NextDirection(dir, randomness, planar);
        // With five segments the displaced points are scaled by 1, 0.75, 0.5 and 0.25. Without
        // fading they all keep full strength, and only the last segment leads back to rest.
        float fade = fadeOut ? static_cast<float>(n - 1 - i) / static_cast<float>(n - 1) : 1.0f;
        points.push_back(dir * strength * fade);
    }
    // The closing zero brings the value back to where it began, so the end of the tween does not
    // jump.
    points.push_back(Vec3(0));
    return points;
}

std::vector<Vec3> PunchPath(Vec3 punch, float duration, int vibrato, float elasticity) {
    const int n = SegmentCount(vibrato, duration);
    const float e = math::Clamp01(elasticity);
    std::vector<Vec3> points;
    points.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n - 1; ++i) {
        float decay = static_cast<float>(n - 1 - i) / static_cast<float>(n - 1);
        points.push_back(i % 2 == 0 ? punch * decay : -punch * (e * decay));
    }
    points.push_back(Vec3(0));
    return points;
}

// Shared start for shakes and punches. The duration must already have been through
// CheckedDuration, because the points were built from it. The default ease is Linear, which gives
// each segment the same time.
Tween Path(Object& target, TweenKind kind, Vec4 start, std::vector<Vec3> points, float duration, bool snapping) {
    TweenRecord r = OnTarget(target, kind, duration, Ease::Linear);
    // Start and end are the same resting value, and all the motion comes from the waypoints added
    // to it.
    r.from = start;
    r.to = start;
    r.waypoints = std::move(points);
    r.snapping = snapping;
    return StartOnTarget(std::move(r));
}

bool CheckShake(const char* name, Vec3 strength, float randomness) {
    if (!Finite(strength)) return Refuse(name, "the strength");
    if (!Finite(randomness)) return Refuse(name, "the randomness");
    return true;
}

}  // namespace

// ---- settings ----

Tween& Tween::SetEase(Ease ease) {
    // Here, as in the other setters, a handle whose tween has ended finds no record and the call
    // does nothing, so a chain of settings can go on. The lookup goes through the current engine.
    if (TweenRecord* r = TweenEngine::Get().Find(*this)) r->ease = EaseFunctionOf(ease);
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    TweenRecord* r = TweenEngine::Get().Find(*this);
    if (!r) return *this;
    if (!std::isfinite(seconds) || seconds < 0.0f) {
        Log::Warning("Tween delay " + FloatToText(seconds) + " is not a length of time; using 0");
        seconds = 0.0f;
    }
    // Replaces whatever delay is left rather than adding to it. While it runs down, the engine
    // writes no value and calls no callback.
    r->delayLeft = seconds;
    return *this;
}

// The count includes the first run: 1 plays once, 0 is treated as 1, and -1 repeats until killed.
// With Yoyo every second run goes backward, so a count of 2 ends at the start value.
Tween& Tween::SetLoops(int count, LoopType type) {
    TweenRecord* r = TweenEngine::Get().Find(*this);
    if (!r) return *this;
    if (count < -1) {
        Log::Warning("Tween loops " + std::to_string(count) + " is not a count; looping without end");
        count = -1;
    }
    if (count == 0) count = 1;
    // The engine finishes a tween of zero duration on its first active step, so there is no run
    // that could repeat.
    if (count == -1 && r->duration <= 0.0f) {
        Log::Warning("Tween of no duration cannot loop without end; running it once");
        count = 1;
    }
    r->loops = count;
    r->yoyo = type == LoopType::Yoyo;
    return *this;
}

Tween& Tween::SetSnapping(bool snapping) {
    // Rounds written values to whole numbers. The rotation kinds, ShakeRotation included, do not
    // look at this flag.
    if (TweenRecord* r = TweenEngine::Get().Find(*this)) r->snapping = snapping;
    return *this;
}

Tween& Tween::SetUpdate(bool unscaledTime) {
    // Chooses which of the two frame deltas drives both the delay and the motion.
    if (TweenRecord* r = TweenEngine::Get().Find(*this)) r->unscaled = unscaledTime;
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> callback) {
    // Holds a single callback, so a second call replaces the first. It runs after each value
    // written during a step, and once more after the final value.
    if (TweenRecord* r = TweenEngine::Get().Find(*this)) r->onUpdate = std::move(callback);
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    // Runs when the tween reaches its end or is killed with complete set, but not after a plain
    // kill or when the target is gone. The tween has already been released by then, so IsActive
    // gives false inside the callback.
    if (TweenRecord* r = TweenEngine::Get().Find(*this)) r->onComplete = std::move(callback);
    return *this;
}

// Unlike the setters, this and the queries below accept that there is no current engine or no
// tween system, and then do nothing or report an inactive tween.
void Tween::Kill(bool complete) {
    if (Engine* e = Engine::CurrentOrNull()) {
        if (auto* engine = e->FindSystem<TweenEngine>()) engine->Kill(*this, complete);
    }
}

bool Tween::IsActive() const {
    Engine* e = Engine::CurrentOrNull();
    auto* engine = e ? e->FindSystem<TweenEngine>() : nullptr;
    return engine && engine->Find(*this) != nullptr;
}

float Tween::Elapsed() const {
    Engine* e = Engine::CurrentOrNull();
    auto* engine = e ? e->FindSystem<TweenEngine>() : nullptr;
    const TweenRecord* r = engine ? engine->Find(*this) : nullptr;
    // Measures time within the current run, since the engine subtracts completed runs: a looping
    // tween of 2 seconds reads 1 after 5 seconds. It also counts upward during a backward run.
    return r && r->delayLeft <= 0.0f ? r->elapsed : 0.0f;
}

float Tween::Duration() const {
    Engine* e = Engine::CurrentOrNull();
    auto* engine = e ? e->FindSystem<TweenEngine>() : nullptr;
    const TweenRecord* r = engine ? engine->Find(*this) : nullptr;
    // The length of one run, without delay or loops.
    return r ? r->duration : 0.0f;
}

int Tween::CompletedLoops() const {
    Engine* e = Engine::CurrentOrNull();
    auto* engine = e ? e->FindSystem<TweenEngine>() : nullptr;
    const TweenRecord* r = engine ? engine->Find(*this) : nullptr;
    // Drops back to 0 once the tween has ended, because the handle no longer finds its record.
    return r ? r->completedLoops : 0;
}

// ---- transforms ----

Tween Tween::Position(Transform& t, Vec3 to, float duration, bool snapping) {
    return Vector(t, TweenKind::Position, t.Position(), to, duration, snapping, "Position");
}
Tween Tween::LocalPosition(Transform& t, Vec3 to, float duration, bool snapping) {
    return Vector(t, TweenKind::LocalPosition, t.LocalPosition(), to, duration, snapping, "LocalPosition");
}
Tween Tween::MoveX(Transform& t, float to, float d, bool s) { return Axis(t, true, 0, to, d, s, "MoveX"); }
Tween Tween::MoveY(Transform& t, float to, float d, bool s) { return Axis(t, true, 1, to, d, s, "MoveY"); }
Tween Tween::MoveZ(Transform& t, float to, float d, bool s) { return Axis(t, true, 2, to, d, s, "MoveZ"); }
Tween Tween::LocalMoveX(Transform& t, float to, float d, bool s) { return Axis(t, false, 0, to, d, s, "LocalMoveX"); }
Tween Tween::LocalMoveY(Transform& t, float to, float d, bool s) { return Axis(t, false, 1, to, d, s, "LocalMoveY"); }
Tween Tween::LocalMoveZ(Transform& t, float to, float d, bool s) { return Axis(t, false, 2, to, d, s, "LocalMoveZ"); }

Tween Tween::Rotation(Transform& t, Quat to, float duration) { return Turn(t, true, to, duration, "Rotation"); }
Tween Tween::LocalRotation(Transform& t, Quat to, float duration) { return Turn(t, false, to, duration, "LocalRotation"); }
// The angles become a quaternion, so the shorter arc is taken: from no rotation, 270 degrees about
// one axis is reached by turning 90 degrees the other way, and 360 degrees does not move at all.
Tween Tween::EulerAngles(Transform& t, Vec3 degrees, float duration) {
    if (!Finite(degrees)) {
        Refuse("EulerAngles", "the target angle");
        return {};
    }
    return Turn(t, true, math::Euler(degrees), duration, "EulerAngles");
}

Tween Tween::LocalScale(Transform& t, Vec3 to, float duration) {
    return Vector(t, TweenKind::LocalScale, t.LocalScale(), to, duration, false, "LocalScale");
}
Tween Tween::LocalScale(Transform& t, float to, float duration) { return LocalScale(t, Vec3(to), duration); }

// ---- canvas ----

Tween Tween::AnchoredPosition(RectTransform& t, Vec2 to, float duration, bool snapping) {
    Vec2 from = t.AnchoredPosition();
    // The unused z stays 0 and is dropped again when the engine writes the 2D value.
    return Vector(t, TweenKind::AnchoredPosition, Vec3(from, 0.0f), Vec3(to, 0.0f), duration, snapping,
                  "AnchoredPosition");
}

// ---- any float ----

Tween Tween::Float(std::function<float()> getter, std::function<void(float)> setter, float to, float duration,
                   const Object* owner) {
    if (!setter) {
        Log::Warning("Tween Float not started: it has no setter");
        return {};
    }
    if (!Finite(to)) {
        Refuse("Float", "the target value");
        return {};
    }
    // A dead owner ends the call quietly, before the getter can run.
    if (owner && !owner->IsAlive()) return {};
    TweenRecord r;
    r.kind = TweenKind::Float;
    r.duration = CheckedDuration("Float", duration);
    r.ease = EaseFunctionOf(Ease::OutQuad);
    // Without a getter the tween starts from 0. A start that is not finite is replaced by the
    // target value, so the setter then receives that value throughout.
    float from = getter ? getter() : 0.0f;
    r.from.x = std::isfinite(from) ? from : to;
    r.to.x = to;
    r.setter = std::move(setter);
    if (owner) {
        r.needsTarget = true;
        // The const is dropped only to fit the reference type. For this kind the engine calls the
        // setter and does not touch the object.
        r.target.Reset(const_cast<Object*>(owner));
        r.targetId = owner->InstanceId();
        r.objectId = ObjectIdOf(owner);
    }
    return TweenEngine::Get().Start(std::move(r));
}

// ---- shakes ----

Tween Tween::ShakePosition(Transform& t, float duration, Vec3 strength, int vibrato, float randomness, bool snapping,
                           bool fadeOut) {
    if (!CheckShake("ShakePosition", strength, randomness)) return {};
    duration = CheckedDuration("ShakePosition", duration);
    return Path(t, TweenKind::ShakePosition, V4(t.LocalPosition()),
                ShakePath(duration, strength, vibrato, randomness, fadeOut, false), duration, snapping);
}

Tween Tween::ShakePosition(Transform& t, float duration, float strength, int vibrato, float randomness, bool snapping,
                           bool fadeOut) {
    // The same strength applies to all three axes.
    return ShakePosition(t, duration, Vec3(strength), vibrato, randomness, snapping, fadeOut);
}

// Directions are drawn in the XY plane, so each has its full length on the canvas instead of
// losing part of it to z.
Tween Tween::ShakeAnchoredPosition(RectTransform& t, float duration, float strength, int vibrato, float randomness,
                                   bool snapping, bool fadeOut) {
    if (!CheckShake("ShakeAnchoredPosition", Vec3(strength), randomness)) return {};
    duration = CheckedDuration("ShakeAnchoredPosition", duration);
    return Path(t, TweenKind::ShakeAnchoredPosition, Vec4(t.AnchoredPosition(), 0.0f, 0.0f),
                ShakePath(duration, Vec3(strength, strength, 0.0f), vibrato, randomness, fadeOut, true), duration,
                snapping);
}

// The strength is in degrees per axis. The offset is applied on top of the starting rotation, in
// its own local frame.
Tween Tween::ShakeRotation(Transform& t, float duration, Vec3 strength, int vibrato, float randomness, bool fadeOut) {
    if (!CheckShake("ShakeRotation", strength, randomness)) return {};
    duration = CheckedDuration("ShakeRotation", duration);
    return Path(t, TweenKind::ShakeRotation, V4(t.LocalRotation()),
                ShakePath(duration, strength, vibrato, randomness, fadeOut, false), duration, false);
}

// Offsets are added to the scale, not multiplied: a scale of 2 with an offset of 0.5 gives 2.5.
Tween Tween::ShakeScale(Transform& t, float duration, Vec3 strength, int vibrato, float randomness, bool fadeOut) {
    if (!CheckShake("ShakeScale", strength, randomness)) return {};
    duration = CheckedDuration("ShakeScale", duration);
    return Path(t, TweenKind::ShakeScale, V4(t.LocalScale()),
                ShakePath(duration, strength, vibrato, randomness, fadeOut, false), duration, false);
}

// ---- punches ----

Tween Tween::PunchPosition(Transform& t, Vec3 punch, float duration, int vibrato, float elasticity, bool snapping) {
    if (!Finite(punch) || !Finite(elasticity)) {
        Refuse("PunchPosition", "the punch");
        return {};
    }
    duration = CheckedDuration("PunchPosition", duration);
    return Path(t, TweenKind::PunchPosition, V4(t.LocalPosition()), PunchPath(punch, duration, vibrato, elasticity),
                duration, snapping);
}

// As with ShakeScale, the punch is added to the starting scale.
Tween Tween::PunchScale(Transform& t, Vec3 punch, float duration, int vibrato, float elasticity) {
    if (!Finite(punch) || !Finite(elasticity)) {
        Refuse("PunchScale", "the punch");
        return {};
    }
    duration = CheckedDuration("PunchScale", duration);
    return Path(t, TweenKind::PunchScale, V4(t.LocalScale()), PunchPath(punch, duration, vibrato, elasticity),
                duration, false);
}

Tween Tween::PunchAnchoredPosition(RectTransform& t, Vec2 punch, float duration, int vibrato, float elasticity,
                                   bool snapping) {
    if (!Finite(punch) || !Finite(elasticity)) {
        Refuse("PunchAnchoredPosition", "the punch");
        return {};
    }
    duration = CheckedDuration("PunchAnchoredPosition", duration);
    return Path(t, TweenKind::PunchAnchoredPosition, Vec4(t.AnchoredPosition(), 0.0f, 0.0f),
                PunchPath(Vec3(punch, 0.0f), duration, vibrato, elasticity), duration, snapping);
}

// ---- engine-wide ----

int Tween::KillAll(const Object& target, bool complete) {
    Engine* e = Engine::CurrentOrNull();
    auto* engine = e ? e->FindSystem<TweenEngine>() : nullptr;
    return engine ? engine->KillAll(target.InstanceId(), complete) : 0;
}

int Tween::ActiveCount() {
    Engine* e = Engine::CurrentOrNull();
    auto* engine = e ? e->FindSystem<TweenEngine>() : nullptr;
    return engine ? engine->ActiveCount() : 0;
}
