// Keeps suspended routines and resumes them at the loop point their wait names.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/routine.h"

class Behaviour;

// Owns the coroutine frames of started routines and destroys them on release. Owners are held as
// plain pointers that Release writes through, so a behaviour must call StopAllOf before it goes
// away.
class RoutineScheduler {
public:
    ~RoutineScheduler();
    RoutineHandle Start(Behaviour& owner, Routine routine);
    void Stop(RoutineHandle handle);
    void StopAllOf(Behaviour& owner);
    void Suspend(coro::coroutine_handle<Routine::promise_type> h, WaitKind kind, double seconds);

    // Both resume functions expect numbers that grow from call to call, since a wait is due only
    // when its stamp is lower.
    void ResumePhysicsStep(long long step);
    void ResumeFrame(long long frame, double scaledTime, double unscaledTime);
    size_t ActiveCount() const { return active_; }
    void Clear();

private:
    struct Slot {
        coro::coroutine_handle<Routine::promise_type> handle;
        Behaviour* owner = nullptr;
        // Advanced on each release: a handle made at generation 4 no longer matches once this is
        // 5.
        uint32_t generation = 0;
        bool running = false;
        bool stopRequested = false;
    };
    struct Waiting {
        uint32_t slot;
        uint32_t generation;
        long long stamp;   // frame or step at which the wait began
        double until;      // for timed waits
    };
    void Resume(uint32_t slot);
    void Release(uint32_t slot);
    bool Current(const Waiting& w) const { return slots_[w.slot].generation == w.generation; }

    // Never shrinks, so a slot number in an old wait or handle stays a valid index.
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    std::vector<Waiting> frameWaits_, stepWaits_, scaledWaits_, unscaledWaits_, scratch_;
    size_t active_ = 0;
    long long currentFrame_ = 0;
    long long currentStep_ = 0;
};
