/*
 * Runs all tweens from one pooled list of records. Start puts a record in a slot and returns a
 * handle of slot and generation, LateFrame steps the live records in the order they were started,
 * and WriteTweenValue turns a position from 0 to 1 into a write on the target or a call to the
 * setter. Ending a tween only marks its record dead. Compact later drops it from the order and
 * frees the slot, and it runs only before and after a pass, so list positions and slots stay put
 * while callbacks run.
 */
#include "engine/tween/tween_engine.h"

#include <cmath>
#include <utility>

#include "engine/engine.h"
#include "platform/canvas.h"
#include "platform/log.h"
#include "platform/scene_object.h"

namespace {
// Frame times are sums of floats: a run that is this close to its end has ended.
constexpr float kEndTolerance = 1e-5f;
constexpr long long kLoopCountCap = 1LL << 30;  // even, so capping keeps the direction of a to-and-fro

// Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
float Snap(float v) { return std::round(v); }
Vec3 Snap(Vec3 v) { return {std::round(v.x), std::round(v.y), std::round(v.z)}; }

// Finds the offset along a path that starts at an implied zero and visits the points at equal
// intervals. With five points, position 0.3 scales to 1.5, which is halfway from the first point
// to the second. Curves that overshoot are cut off: below 0 counts as 0, and 1 or more gives no
// offset.
Vec3 PathOffset(const std::vector<Vec3>& points, float position) {
    const size_t n = points.size();
    if (n == 0 || position >= 1.0f) return Vec3(0);
    float scaled = std::max(0.0f, position) * static_cast<float>(n);
    // Scaling can round up to n for a position just under 1, which would index past the last
    // point.
    size_t segment = std::min(static_cast<size_t>(scaled), n - 1);
    float t = scaled - static_cast<float>(segment);
    Vec3 a = segment == 0 ? Vec3(0) : points[segment - 1];
    return a + (points[segment] - a) * t;
}

Vec3 Xyz(Vec4 v) { return Vec3(v.x, v.y, v.z); }
// The Quat constructor takes w first, while the record keeps it last.
Quat AsQuat(Vec4 v) { return Quat(v.w, v.x, v.y, v.z); }
}  // namespace

// Needs a current engine. Code that may run without one has to look the system up through
// CurrentOrNull instead.
TweenEngine& TweenEngine::Get() { return Engine::Current().System<TweenEngine>(); }

// For every kind except Float the target must be alive, because the pointer is used unchecked.
// Step and Finish test it first.
void WriteTweenValue(TweenRecord& r, float position) {
    const bool atEnd = position >= 1.0f;
    const bool atStart = position <= 0.0f;
    // The ends bypass the curve, so the exact stored values are written without rounding error
    // from the easing or the interpolation.
    const float e = atEnd ? 1.0f : atStart ? 0.0f : r.ease(position);
    auto lerp3 = [&] {
        if (atEnd) return Xyz(r.to);
        if (atStart) return Xyz(r.from);
        Vec3 v = Xyz(r.from) + (Xyz(r.to) - Xyz(r.from)) * e;
        return v;
    };
    auto path = [&] { return Xyz(r.from) + PathOffset(r.waypoints, atStart ? 0.0f : e); };
    auto maybeSnap = [&](Vec3 v) { return r.snapping ? Snap(v) : v; };
    Object* object = r.target.Get();

    switch (r.kind) {
        case TweenKind::Position:
            static_cast<Transform*>(object)->SetPosition(maybeSnap(lerp3()));
            break;
        case TweenKind::LocalPosition:
            static_cast<Transform*>(object)->SetLocalPosition(maybeSnap(lerp3()));
            break;
        case TweenKind::MoveAxis:
        case TweenKind::LocalMoveAxis: {
            auto* t = static_cast<Transform*>(object);
            float v = atEnd ? r.to.x : atStart ? r.from.x : r.from.x + (r.to.x - r.from.x) * e;
            if (r.snapping) v = Snap(v);
            bool world = r.kind == TweenKind::MoveAxis;
            // The position is read fresh so that only the one axis changes and movement of the
            // others by other code is kept.
            Vec3 p = world ? t->Position() : t->LocalPosition();
            p[r.axis] = v;
            if (world) {
                t->SetPosition(p);
            } else {
                t->SetLocalPosition(p);
            }
            break;
        }
        case TweenKind::Rotation:
        case TweenKind::LocalRotation: {
            auto* t = static_cast<Transform*>(object);
            Quat q = atEnd ? AsQuat(r.to) : atStart ? AsQuat(r.from) : glm::slerp(AsQuat(r.from), AsQuat(r.to), e);
            if (r.kind == TweenKind::Rotation) {
                t->SetRotation(q);
            } else {
                t->SetLocalRotation(q);
            }
            break;
        }
        case TweenKind::LocalScale:
            static_cast<Transform*>(object)->SetLocalScale(maybeSnap(lerp3()));
            break;
        case TweenKind::AnchoredPosition: {
            Vec3 v = maybeSnap(lerp3());
            static_cast<RectTransform*>(object)->SetAnchoredPosition(Vec2(v.x, v.y));
            break;
        }
        case TweenKind::Float: {
            float v = atEnd ? r.to.x : atStart ? r.from.x : r.from.x + (r.to.x - r.from.x) * e;
            if (r.snapping) v = Snap(v);
            r.setter(v);
            break;
        }
        case TweenKind::ShakePosition:
        case TweenKind::PunchPosition:
            static_cast<Transform*>(object)->SetLocalPosition(maybeSnap(path()));
            break;
        case TweenKind::ShakeAnchoredPosition:
        case TweenKind::PunchAnchoredPosition: {
            Vec3 v = maybeSnap(path());
            static_cast<RectTransform*>(object)->SetAnchoredPosition(Vec2(v.x, v.y));
            break;
        }
        case TweenKind::ShakeRotation: {
            auto* t = static_cast<Transform*>(object);
            Vec3 offset = PathOffset(r.waypoints, atStart ? 0.0f : e);
            // Both ends restore the captured rotation itself, with no multiplication that could
            // leave a small error.
            t->SetLocalRotation(atEnd || atStart ? AsQuat(r.from) : AsQuat(r.from) * math::Euler(offset));
            break;
        }
        case TweenKind::ShakeScale:
        case TweenKind::PunchScale:
            static_cast<Transform*>(object)->SetLocalScale(maybeSnap(path()));
            break;
    }
}

Tween TweenEngine::Start(TweenRecord&& record) {
    uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = records_.Add();
    }
    TweenRecord& r = records_[slot];
    // Read before the record is overwritten. Counting up makes handles to the slot's earlier tween
    // fail in Find.
    uint32_t generation = r.generation + 1;
    r = std::move(record);
    r.generation = generation;
    r.alive = true;
    // The first step comes in the next frame, even when the tween is started before this frame's
    // pass.
    r.firstFrame = Engine::Current().GetClock().frame + 1;
    order_.push_back(slot);
    ++activeCount_;
    return Tween(slot, generation);
}

// The generation check tells a reused slot from the original tween. Look the record up again
// rather than keeping the pointer, since the slot may later hold another tween.
TweenRecord* TweenEngine::Find(const Tween& handle) {
    if (handle.slot_ >= records_.Size()) return nullptr;
    TweenRecord& r = records_[handle.slot_];
    return (r.alive && r.generation == handle.generation_) ? &r : nullptr;
}

const TweenRecord* TweenEngine::Find(const Tween& handle) const {
    return const_cast<TweenEngine*>(this)->Find(handle);
}

void TweenEngine::LateFrame(float scaledDelta, float unscaledDelta) {
    // Clears out tweens that were killed between passes.
    if (needsCompact_) Compact();
    stepping_ = true;
    // Tweens started by callbacks during this pass join the list but wait for the next frame.
    const size_t count = order_.size();
    const long long frame = Engine::Current().GetClock().frame;
    // Goes by index because a callback may start a tween and make order_ grow, which would
    // invalidate iterators.
    for (size_t i = 0; i < count; ++i) {
        uint32_t slot = order_[i];
        TweenRecord& r = records_[slot];
        if (!r.alive || r.firstFrame > frame) continue;
        Step(r, slot, r.unscaled ? unscaledDelta : scaledDelta);
    }
    stepping_ = false;
    if (needsCompact_) Compact();
}

void TweenEngine::Step(TweenRecord& r, uint32_t slot, float dt) {
    // A vanished target ends the tween silently, without a last write or callbacks.
    if (r.needsTarget && !r.target) {
        Release(slot);
        return;
    }
    if (r.delayLeft > 0.0f) {
        r.delayLeft -= dt;
        if (r.delayLeft > kEndTolerance) return;
        // Time beyond the delay goes into the run: 0.1 left and a step of 0.25 starts the motion
        // 0.15 in.
        dt = -r.delayLeft > kEndTolerance ? -r.delayLeft : 0.0f;  // float sums overshoot by a hair
        r.delayLeft = 0.0f;
    }
    r.elapsed += dt;
    bool finished = false;
    if (r.duration <= 0.0f) {
        finished = true;
    } else if (r.elapsed >= r.duration - kEndTolerance) {
        // Whole runs passed in this step (several when a frame is longer than a run).
        long long runs = static_cast<long long>(std::floor((r.elapsed + kEndTolerance) / r.duration));
        // The test above and this division can round differently, and a run that has ended must
        // count as at least one.
        if (runs < 1) runs = 1;
        // With 3 loops, 1 completed and 2 more passed in this step, the tween is done. Endless
        // tweens have a negative count and skip this.
        if (r.loops >= 0 && r.completedLoops + runs >= r.loops) {
            finished = true;
        } else {
            // An endless loop of tiny runs would overflow the count; only its parity matters then.
            long long total = r.completedLoops + runs;
            if (total > kLoopCountCap) total = kLoopCountCap + total % 2;
            r.completedLoops = static_cast<int>(total);
            // Keeps the remainder for the next run: 1.2 seconds into runs of 0.5 is two runs and
            // 0.2 left. A run accepted slightly early through the tolerance would leave a negative
            // remainder, hence the lower limit.
            r.elapsed = std::max(0.0f, r.elapsed - static_cast<float>(runs) * r.duration);
        }
    }
    if (finished) {
        Finish(slot, true);
        return;
    }
    float position = r.elapsed / r.duration;
    // Mirrored before easing, so the backward run retraces the same curve in reverse.
    if (r.yoyo && (r.completedLoops % 2) == 1) position = 1.0f - position;
    WriteTweenValue(r, position);
    // The setter or the callback may start tweens (records_ keeps addresses) or kill this one
    // (its functions are cleared only after the pass).
    if (r.alive && r.onUpdate) r.onUpdate();
}

// Ends a tween either silently or by writing its final value and then calling onUpdate and
// onComplete, in that order.
void TweenEngine::Finish(uint32_t slot, bool runCompletion) {
    TweenRecord& r = records_[slot];
    if (!r.alive) return;
    if (!runCompletion || (r.needsTarget && !r.target)) {
        Release(slot);
        return;
    }
    // Taken out of the record first, because clearing it would drop them before they are called.
    std::function<void()> onUpdate = std::move(r.onUpdate);
    std::function<void()> onComplete = std::move(r.onComplete);
    // Ended before the last write, so a setter that kills its own tween finds nothing to kill;
    // the record (and the setter running) is cleared only after the pass.
    const bool wasStepping = stepping_;
    // Keeps Release from clearing the target, setter and waypoints, which the last write still
    // needs.
    stepping_ = true;
    Release(slot);
    // An endless tween completed by hand counts as one run and so ends at its target value. A yoyo
    // of 2 runs ends backward, at its start value.
    const int runs = r.loops < 0 ? 1 : std::max(1, r.loops);
    r.completedLoops = runs;
    r.elapsed = r.duration;
    const bool endsBackward = r.yoyo && ((runs - 1) % 2) == 1;
    WriteTweenValue(r, endsBackward ? 0.0f : 1.0f);
    stepping_ = wasStepping;
    // Outside a pass the record is cleared at once. During one, Compact does it afterwards.
    if (!stepping_) ClearRecord(r);
    if (onUpdate) onUpdate();
    if (onComplete) onComplete();
}

void TweenEngine::Release(uint32_t slot) {
    TweenRecord& r = records_[slot];
    // A second release must not lower activeCount_ again.
    if (!r.alive) return;
    r.alive = false;
    --activeCount_;
    needsCompact_ = true;
    if (!stepping_) ClearRecord(r);
}

// The generation is left alone, because Start counts on from it when the slot is reused.
void TweenEngine::ClearRecord(TweenRecord& r) {
    // Releases what the callbacks captured; a new tween in this slot takes a fresh record.
    r.target.Reset();
    r.setter = nullptr;
    r.onUpdate = nullptr;
    r.onComplete = nullptr;
    r.waypoints.clear();
}

// Filters the list in place and keeps the starting order. The write index never passes the read
// index, so no unread entry is overwritten. Only here does a slot become free for reuse.
void TweenEngine::Compact() {
    needsCompact_ = false;
    size_t kept = 0;
    for (uint32_t slot : order_) {
        if (records_[slot].alive) {
            order_[kept++] = slot;
        } else {
            ClearRecord(records_[slot]);
            freeSlots_.push_back(slot);
        }
    }
    order_.resize(kept);
}

void TweenEngine::Kill(const Tween& handle, bool complete) {
    TweenRecord* r = Find(handle);
    if (!r) return;
    Finish(handle.slot_, complete);
}

int TweenEngine::KillAll(unsigned long long id, bool complete) {
    // Handles are collected first because completion callbacks can change order_. One whose tween
    // has ended in the meantime is skipped by Kill but still counted.
    std::vector<Tween> matches;
    for (uint32_t slot : order_) {
        const TweenRecord& r = records_[slot];
        if (r.alive && (r.targetId == id || r.objectId == id)) matches.push_back(Tween(slot, r.generation));
    }
    // Completion callbacks may start new tweens on the same target; those live on.
    for (const Tween& t : matches) Kill(t, complete);
    return static_cast<int>(matches.size());
}
