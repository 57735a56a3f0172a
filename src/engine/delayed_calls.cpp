/*
 * Keeps a flat list of named calls waiting on game time and runs those that have come due once per
 * frame. Due entries leave the list before the first one runs, so a call may schedule or cancel
 * others without disturbing the loop. They run in the order they were scheduled, not by due time.
 */
#include "engine/delayed_calls.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/engine.h"
#include "platform/log.h"

void DelayedCalls::Schedule(Behaviour& owner, const std::string& method, float delay, double now, long long frame) {
    if (!std::isfinite(delay)) {
        Log::Warning("Invoke of '" + method + "' ignored: the delay is not a number");
        return;
    }
    entries_.push_back({Ref<Behaviour>(&owner), method, now + std::max(0.0f, delay), frame});
}

void DelayedCalls::Cancel(Behaviour& owner, const std::string* method) {
    std::erase_if(entries_, [&](const Entry& e) { return e.owner.Get() == &owner && (!method || e.method == *method); });
}

bool DelayedCalls::Has(const Behaviour& owner, const std::string& method) const {
    for (const auto& e : entries_) {
        if (e.owner.Get() == &owner && e.method == method) return true;
    }
    return false;
}

void DelayedCalls::ResumeFrame(long long frame, double gameTime) {
    if (entries_.empty()) return;
    // The strict frame test holds a zero delay asked for in frame 10 until frame 11. The tiny
    // tolerance lets a due time through when summed frame times fall just short of it.
    auto ready = [frame, gameTime](const Entry& e) { return e.frame < frame && gameTime + 1e-9 >= e.due; };
    // Most frames nothing is due: the list is only looked at, not copied.
    if (std::none_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.owner && ready(e); })) return;
    std::vector<Entry> due, keep;
    for (auto& e : entries_) {
        if (!e.owner) continue;
        (ready(e) ? due : keep).push_back(e);
    }
    entries_.swap(keep);
    for (auto& e : due) {
        Behaviour* b = e.owner.Get();
        // Checked again here because an earlier call in this loop may have removed the behaviour.
        if (!b || b->IsPendingRemoval()) continue;
        bool found = false;
        // Loops over a copy, so a method that changes its behaviour's list cannot invalidate the
        // loop or the function being run.
        for (auto& [name, fn] : std::vector<std::pair<std::string, std::function<void()>>>(b->methods_)) {
            if (name == e.method) {
                found = true;
                Engine::Guard("Invoke", *b, fn);
                break;
            }
        }
        if (!found) Log::Error("Delayed call " + b->Owner().Name() + "." + e.method + ": no such method");
    }
}
