// Routines: work spread over frames, written as C++ coroutines owned by a behaviour.
//
//   Routine Blink() { while (true) { Toggle(); co_await WaitSeconds(0.5f); } }
//   StartRoutine(Blink());   // runs at once up to the first wait
//
// A routine ends when its owner is removed or its object deactivated, or when stopped.
#pragma once

#include <cstdint>
#include <exception>
#include <utility>

#include "platform/coroutine_support.h"

class Behaviour;

// Identifies a started routine; stale handles are ignored by StopRoutine.
struct RoutineHandle {
    uint32_t slot = UINT32_MAX;
    uint32_t generation = 0;
    bool IsValid() const { return slot != UINT32_MAX; }
    bool operator==(const RoutineHandle&) const = default;
};

class Routine {
public:
    struct promise_type {
        uint32_t slot = UINT32_MAX;
        Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;

    // Hands the coroutine over to the scheduler.
    coro::coroutine_handle<promise_type> Release() { return std::exchange(handle_, {}); }

private:
    explicit Routine(coro::coroutine_handle<promise_type> h) : handle_(h) {}
    coro::coroutine_handle<promise_type> handle_;
};

enum class WaitKind : uint8_t { Frame, PhysicsStep, ScaledSeconds, UnscaledSeconds };

namespace routine_detail {
void Suspend(coro::coroutine_handle<Routine::promise_type> h, WaitKind kind, double seconds);
}

template <WaitKind Kind>
struct RoutineWait {
    double seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(coro::coroutine_handle<Routine::promise_type> h) const {
        routine_detail::Suspend(h, Kind, seconds);
    }
    void await_resume() const noexcept {}
};

// Resumes on the next frame, after the frame hooks.
inline RoutineWait<WaitKind::Frame> WaitFrame() { return {}; }
// Resumes at the next physics step, after the physics-step hooks.
inline RoutineWait<WaitKind::PhysicsStep> WaitPhysicsStep() { return {}; }
// Resumes on the first later frame at which this much scaled game time has passed.
inline RoutineWait<WaitKind::ScaledSeconds> WaitSeconds(float s) { return {s}; }
// The same in unscaled time: runs while the game is paused.
inline RoutineWait<WaitKind::UnscaledSeconds> WaitUnscaledSeconds(float s) { return {s}; }
// Completes after this many milliseconds of the engine's real-time clock (simulated when
// headless), resuming its waiter on the main thread.
inline RoutineWait<WaitKind::UnscaledSeconds> WaitRealMilliseconds(int ms) { return {ms / 1000.0}; }
