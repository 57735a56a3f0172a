/*
 * Runs coroutines for behaviours, keeping each in a numbered slot from Start until it finishes or
 * is stopped. A routine runs inside Resume until it suspends, and the suspension files a wait in
 * one of four lists through Suspend. The engine's loop then calls ResumePhysicsStep and
 * ResumeFrame, which resume the waits that are due. Slots are reused, so handles and waits carry a
 * generation number that Release advances to make old ones harmless.
 */
#include "engine/routine_scheduler.h"

#include "engine/engine.h"
#include "platform/log.h"
#include "platform/scene_object.h"

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrowing is how the active exception gets a type to catch. Nothing escapes from here,
        // so the coroutine goes on to its final suspend point and the code that resumed it sees no
        // exception.
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("Routine ended by an error: ") + e.what());
    } catch (...) {
        Log::Error("Routine ended by an unknown error");
    }
}

namespace routine_detail {
void Suspend(coro::coroutine_handle<Routine::promise_type> h, WaitKind kind, double seconds) {
    Engine::Current().Scheduler().Suspend(h, kind, seconds);
}
}  // namespace routine_detail

RoutineScheduler::~RoutineScheduler() { Clear(); }

void RoutineScheduler::Clear() {
    for (uint32_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].handle && !slots_[i].running) Release(i);
    }
    frameWaits_.clear();
    stepWaits_.clear();
    scaledWaits_.clear();
    unscaledWaits_.clear();
}

RoutineHandle RoutineScheduler::Start(Behaviour& owner, Routine routine) {
    auto h = routine.Release();
    if (!h) return {};
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<uint32_t>(slots_.size());
        slots_.push_back({});
    }
    Slot& s = slots_[slot];
    s.handle = h;
    s.owner = &owner;
    s.stopRequested = false;
    // Must be set before the first Resume, because Suspend reads the slot from the promise.
    h.promise().slot = slot;
    ++owner.routineCount_;
    ++active_;
    // Taken before the routine runs: if it finishes without waiting, Release advances the
    // generation and the returned handle is already out of date, so Stop ignores it.
    RoutineHandle handle{slot, s.generation};
    Resume(slot);
    return handle;
}

void RoutineScheduler::Resume(uint32_t slot) {
    slots_[slot].running = true;
    auto h = slots_[slot].handle;
    h.resume();
    Slot& s = slots_[slot];  // the vector may have grown while the routine ran
    s.running = false;
    // A stop requested while the routine ran is carried out here, once it has suspended and may be
    // destroyed.
    if (h.done() || s.stopRequested) Release(slot);
}

// Empties the slot and settles the counts before destroying the coroutine. Destructors of its
// locals may call back into the scheduler and even grow slots_, so s must not be used after
// destroy.
void RoutineScheduler::Release(uint32_t slot) {
    Slot& s = slots_[slot];
    if (!s.handle) return;
    auto h = s.handle;
    s.handle = {};
    if (s.owner) --s.owner->routineCount_;
    s.owner = nullptr;
    ++s.generation;
    free_.push_back(slot);
    --active_;
    h.destroy();
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    if (!handle.IsValid() || handle.slot >= slots_.size()) return;
    Slot& s = slots_[handle.slot];
    if (s.generation != handle.generation || !s.handle) return;
    // Destroying a coroutine that is not suspended is undefined behaviour, so one that stops
    // itself is only marked.
    if (s.running) {
        s.stopRequested = true;  // ends as soon as it suspends
    } else {
        Release(handle.slot);
    }
}

void RoutineScheduler::StopAllOf(Behaviour& owner) {
    if (owner.routineCount_ == 0) return;
    for (uint32_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        if (s.owner != &owner || !s.handle) continue;
        if (s.running) {
            s.stopRequested = true;
        } else {
            Release(i);
        }
    }
}

void RoutineScheduler::Suspend(coro::coroutine_handle<Routine::promise_type> h, WaitKind kind, double seconds) {
    uint32_t slot = h.promise().slot;
    const Engine::Clock& clock = Engine::Current().GetClock();
    // The stamp holds a routine back until a later frame or step, so even a wait of 0 seconds
    // skips the current frame. A 0.5 second wait begun at game time 10 is due at 10.5.
    Waiting w{slot, slots_[slot].generation, 0, 0};
    switch (kind) {
        case WaitKind::Frame:
            w.stamp = clock.frame;
            frameWaits_.push_back(w);
            break;
        case WaitKind::PhysicsStep:
            w.stamp = clock.physicsStep;
            stepWaits_.push_back(w);
            break;
        case WaitKind::ScaledSeconds:
            w.stamp = clock.frame;
            w.until = clock.gameTime + seconds;
            scaledWaits_.push_back(w);
            break;
        case WaitKind::UnscaledSeconds:
            w.stamp = clock.frame;
            w.until = clock.unscaledTime + seconds;
            unscaledWaits_.push_back(w);
            break;
    }
}

void RoutineScheduler::ResumePhysicsStep(long long step) {
    currentStep_ = step;
    if (stepWaits_.empty()) return;
    scratch_.clear();
    // Resumed routines may file new waits, so the list is emptied into scratch_ first; otherwise
    // the push would invalidate the loop.
    scratch_.swap(stepWaits_);
    for (const Waiting& w : scratch_) {
        if (!Current(w)) continue;
        if (w.stamp >= step) {
            stepWaits_.push_back(w);
        } else {
            Resume(w.slot);
        }
    }
}

void RoutineScheduler::ResumeFrame(long long frame, double scaledTime, double unscaledTime) {
    currentFrame_ = frame;
    auto run = [&](std::vector<Waiting>& list, auto ready) {
        if (list.empty()) return;
        scratch_.clear();
        scratch_.swap(list);
        for (const Waiting& w : scratch_) {
            // Waits of stopped routines are not searched for when they stop; they are dropped here
            // when their generation no longer matches.
            if (!Current(w)) continue;
            if (w.stamp < frame && ready(w)) {
                Resume(w.slot);
            } else {
                list.push_back(w);
            }
        }
    };
    // The lists are handled one after another because they share scratch_. The small tolerance in
    // the timed tests absorbs rounding in the summed times.
    run(frameWaits_, [](const Waiting&) { return true; });
    run(scaledWaits_, [&](const Waiting& w) { return scaledTime >= w.until - 1e-9; });
    run(unscaledWaits_, [&](const Waiting& w) { return unscaledTime >= w.until - 1e-9; });
}
