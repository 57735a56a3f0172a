// Tweens: values that glide from where they are to a target over time, eased, looped, shaken or
// punched. A started tween belongs to the engine and runs to its end, also on inactive objects;
// the handle only steers it.
//
//   Tween::LocalScale(part, s0 * 2.0f, 0.15f).OnComplete([&part, s0] { Tween::LocalScale(part, s0, 0.15f); });
//   Tween::AnchoredPosition(panel, {0, 0}, 0.25f).SetUpdate(true);   // moves while the game is paused
//   Tween::Float([this] { return _offsetZ; }, [this](float v) { _offsetZ = v; }, _offsetZ + 1, 1.0f, this);
//
// Rules the game relies on:
// - Each tween starts from the value at the moment of the call (not at its first step).
// - Tweens advance once per frame, after routines and delayed calls, in the order they were
//   started; a tween started during a frame takes its first step on the next frame.
// - The final value is written exactly, then on-update, then on-complete.
// - Unscaled tweens (SetUpdate(true)) run while the time scale is 0; scaled ones stand still.
// - A tween whose target (transform, rectangle, or the owner of a getter/setter tween) has been
//   removed stops silently and never writes again; its callbacks are dropped unrun.
// - Bad arguments (negative or non-finite durations, delays, targets) give a warning line; a
//   duration or delay is clamped to 0, a non-finite target value refuses the tween.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/math.h"

class Object;
class Transform;
class RectTransform;

// The Penner set. OutQuad is the default of every tween but shakes and punches (Linear).
enum class Ease {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InSine, OutSine, InOutSine,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
    Count
};
// "Linear", "OutQuad", … in declaration order.
const char* EaseName(Ease ease);
// The eased fraction of a position in [0, 1]; Back and Elastic overshoot, as they should.
float Evaluate(Ease ease, float position);

enum class LoopType {
    Restart,  // every loop runs from start to end
    Yoyo      // odd loops run back from end to start (to and fro)
};
const char* LoopTypeName(LoopType type);

// A handle to a started tween. Copies refer to the same tween; a default-made handle, or one whose
// tween has ended or was refused, ignores every call and reads as inactive.
class Tween {
public:
    Tween() = default;

    // ---- settings (meant right after the start, in the same expression) ----
    Tween& SetEase(Ease ease);
    // Waits this long (on the tween's own clock) before the first step; the start value is
    // still the one at the call.
    Tween& SetDelay(float seconds);
    // count: number of runs in all, -1 without end; 0 and 1 mean a single run.
    Tween& SetLoops(int count, LoopType type = LoopType::Restart);
    // Writes whole units (rounded to nearest) of positions, scales, anchored positions and floats,
    // shakes and punches included; rotations are never snapped.
    Tween& SetSnapping(bool snapping);
    // true: unscaled time, so the tween runs at time scale 0.
    Tween& SetUpdate(bool unscaledTime);
    // After every write of the value, the final one included.
    Tween& OnUpdate(std::function<void()> callback);
    // Once, after the final value and its on-update; not when killed without completing.
    Tween& OnComplete(std::function<void()> callback);

    // Stops the tween; with complete, first jumps to the final value and runs on-complete.
    void Kill(bool complete = false);
    // Started and not yet ended (waiting out its delay counts as active).
    bool IsActive() const;
    // Seconds of the current run that have elapsed (0 while delayed or inactive).
    float Elapsed() const;
    float Duration() const;
    int CompletedLoops() const;
    bool operator==(const Tween&) const = default;

    // ---- transforms ----
    static Tween Position(Transform& target, Vec3 to, float duration, bool snapping = false);
    static Tween LocalPosition(Transform& target, Vec3 to, float duration, bool snapping = false);
    // One axis only; the other axes stay free for other writers.
    static Tween MoveX(Transform& target, float to, float duration, bool snapping = false);
    static Tween MoveY(Transform& target, float to, float duration, bool snapping = false);
    static Tween MoveZ(Transform& target, float to, float duration, bool snapping = false);
    static Tween LocalMoveX(Transform& target, float to, float duration, bool snapping = false);
    static Tween LocalMoveY(Transform& target, float to, float duration, bool snapping = false);
    static Tween LocalMoveZ(Transform& target, float to, float duration, bool snapping = false);
    // World rotation along the shorter way.
    static Tween Rotation(Transform& target, Quat to, float duration);
    // World rotation to Euler angles in degrees (yaw * pitch * roll), along the shorter way.
    static Tween EulerAngles(Transform& target, Vec3 degrees, float duration);
    static Tween LocalRotation(Transform& target, Quat to, float duration);
    static Tween LocalScale(Transform& target, Vec3 to, float duration);
    static Tween LocalScale(Transform& target, float to, float duration);

    // ---- canvas ----
    static Tween AnchoredPosition(RectTransform& target, Vec2 to, float duration, bool snapping = false);

    // ---- any float ----
    // The getter is read once, now, for the start value; the setter gets every tweened value.
    // Pass the object whose state the callbacks touch as owner: the tween stops when it is removed.
    // Without an owner the tween runs to its end whatever the callbacks capture.
    static Tween Float(std::function<float()> getter, std::function<void(float)> setter, float to,
                       float duration, const Object* owner = nullptr);

    // Shakes and punches move local values (local position, rotation, scale) and draw their
    // randomness from the engine's seeded source.
    // ---- shakes: random offsets around the start value, back exactly to it at the end ----
    // vibrato: shakes per second; randomness: how far, in degrees, each shake's direction may
    // turn away from the reverse of the previous one (0 shakes to and fro on one line, 180 anywhere);
    // fadeOut: the strength falls to 0 over the duration.
    static Tween ShakePosition(Transform& target, float duration, Vec3 strength, int vibrato = 10,
                               float randomness = 90, bool snapping = false, bool fadeOut = true);
    static Tween ShakePosition(Transform& target, float duration, float strength = 1, int vibrato = 10,
                               float randomness = 90, bool snapping = false, bool fadeOut = true);
    static Tween ShakeAnchoredPosition(RectTransform& target, float duration, float strength = 100,
                                       int vibrato = 10, float randomness = 90, bool snapping = false,
                                       bool fadeOut = true);
    // Strength in degrees per axis.
    static Tween ShakeRotation(Transform& target, float duration, Vec3 strength = Vec3(90, 90, 90),
                               int vibrato = 10, float randomness = 90, bool fadeOut = true);
    static Tween ShakeScale(Transform& target, float duration, Vec3 strength = Vec3(1, 1, 1), int vibrato = 10,
                            float randomness = 90, bool fadeOut = true);

    // ---- punches: a push by `punch` that springs back and forth to rest at the start value ----
    // vibrato: swings per second; elasticity in [0, 1]: how far each swing goes past the start
    // towards the opposite side (0 only back to the start, 1 as far as the push).
    static Tween PunchPosition(Transform& target, Vec3 punch, float duration, int vibrato = 10,
                               float elasticity = 1, bool snapping = false);
    static Tween PunchScale(Transform& target, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1);
    static Tween PunchAnchoredPosition(RectTransform& target, Vec2 punch, float duration, int vibrato = 10,
                                       float elasticity = 1, bool snapping = false);

    // Kills every tween whose target is `target`: the transform or rectangle itself, the scene
    // object that carries it, or the owner of a getter/setter tween. Returns how many.
    static int KillAll(const Object& target, bool complete = false);
    // Tweens started and not yet ended, engine-wide.
    static int ActiveCount();

private:
    friend class TweenEngine;
    Tween(uint32_t slot, uint32_t generation) : slot_(slot), generation_(generation) {}
    uint32_t slot_ = UINT32_MAX;
    uint32_t generation_ = 0;
};
