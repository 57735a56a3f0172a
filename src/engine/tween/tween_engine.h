// The tween subsystem: owns every started tween and steps them once a frame in LateFrame, in the
// order they were started, each on its own clock (scaled or unscaled).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/engine_system.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/tween.h"

using EaseFunction = float (*)(float);
EaseFunction EaseFunctionOf(Ease ease);

enum class TweenKind : uint8_t {
    Position, LocalPosition, MoveAxis, LocalMoveAxis,
    Rotation, LocalRotation, LocalScale, AnchoredPosition, Float,
    ShakePosition, ShakeAnchoredPosition, ShakeRotation, ShakeScale,
    PunchPosition, PunchScale, PunchAnchoredPosition
};

struct TweenRecord {
    uint32_t generation = 0;
    bool alive = false;
    bool needsTarget = false;   // stops once `target` reads as none
    bool snapping = false;
    bool unscaled = false;
    bool yoyo = false;
    TweenKind kind = TweenKind::Float;
    uint8_t axis = 0;
    EaseFunction ease = nullptr;
    int loops = 1;              // runs in all, -1 without end
    int completedLoops = 0;
    float duration = 0;
    float delayLeft = 0;
    float elapsed = 0;          // within the current run
    long long firstFrame = 0;   // the frame of its first step
    Ref<Object> target;
    unsigned long long targetId = 0;  // the target, or the owner of a getter/setter tween
    unsigned long long objectId = 0;  // the scene object carrying that target, if any
    Vec4 from{0};
    Vec4 to{0};
    std::vector<Vec3> waypoints;      // offsets of shakes and punches, the last one zero
    std::function<void(float)> setter;
    std::function<void()> onUpdate;
    std::function<void()> onComplete;
};

// Records in fixed chunks: addresses stay put while callbacks start tweens mid-step, and a slot
// is found with a shift and a mask.
class TweenRecordStore {
public:
    TweenRecord& operator[](uint32_t slot) { return chunks_[slot >> kChunkBits][slot & kChunkMask]; }
    uint32_t Size() const { return size_; }
    uint32_t Add() {
        if (size_ == static_cast<uint32_t>(chunks_.size()) << kChunkBits) {
            chunks_.push_back(std::make_unique<TweenRecord[]>(size_t{1} << kChunkBits));
        }
        return size_++;
    }

private:
    static constexpr uint32_t kChunkBits = 9;
    static constexpr uint32_t kChunkMask = (1u << kChunkBits) - 1;
    std::vector<std::unique_ptr<TweenRecord[]>> chunks_;
    uint32_t size_ = 0;
};

class TweenEngine : public EngineSystem {
public:
    static TweenEngine& Get();

    void LateFrame(float scaledDelta, float unscaledDelta) override;

    // A fresh record in a free slot; the caller fills it and calls Start.
    Tween Start(TweenRecord&& record);
    TweenRecord* Find(const Tween& handle);
    const TweenRecord* Find(const Tween& handle) const;
    void Kill(const Tween& handle, bool complete);
    int KillAll(unsigned long long id, bool complete);
    int ActiveCount() const { return activeCount_; }

private:
    // Advances one tween; false when it has ended.
    void Step(TweenRecord& record, uint32_t slot, float dt);
    void Finish(uint32_t slot, bool runCompletion);
    void Release(uint32_t slot);
    static void ClearRecord(TweenRecord& record);
    void Compact();

    TweenRecordStore records_;
    std::vector<uint32_t> order_;       // slots in start order, dead ones dropped by Compact
    std::vector<uint32_t> freeSlots_;
    int activeCount_ = 0;
    bool stepping_ = false;
    bool needsCompact_ = false;
};

// Writes the value of a record at position `position` of a run (0..1, before easing).
void WriteTweenValue(TweenRecord& record, float position);
