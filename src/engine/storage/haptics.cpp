/*
 * Records each impact played while haptics are enabled, stamped with the running engine's clock,
 * and hands it to the installed output. Both entry points go through one function, and the switch,
 * the record and the output live in one static state that is built on first use.
 */
#include "platform/haptics.h"

#include "engine/engine.h"
#include "engine/storage/haptics_output.h"

namespace {
constexpr size_t kKeptPulses = 512;

struct HapticsState {
    bool enabled = true;
    std::deque<haptics::Pulse> played;
    std::function<void(HapticImpact)> output;
};

HapticsState& State() {
    static HapticsState state;
    return state;
}

void Play(HapticImpact impact) {
    auto& s = State();
    if (!s.enabled) return;
    haptics::Pulse pulse{impact, -1, 0.0};
    if (Engine* engine = Engine::CurrentOrNull()) {
        pulse.frame = engine->GetClock().frame;
        pulse.gameTime = engine->GetClock().gameTime;
    }
    s.played.push_back(pulse);
    if (s.played.size() > kKeptPulses) s.played.pop_front();
    // The pulse is recorded first, so an output that looks at the record finds its own impact at
    // the end.
    if (s.output) s.output(impact);
}
}  // namespace

const char* HapticImpactName(HapticImpact impact) {
    switch (impact) {
        case HapticImpact::Light: return "Light";
        case HapticImpact::Medium: return "Medium";
    }
    return "?";
}

void Haptics::Light() { Play(HapticImpact::Light); }
void Haptics::Medium() { Play(HapticImpact::Medium); }
void Haptics::SetEnabled(bool enabled) { State().enabled = enabled; }
bool Haptics::Enabled() { return State().enabled; }

const std::deque<haptics::Pulse>& haptics::Played() { return State().played; }
void haptics::ClearPlayed() { State().played.clear(); }
void haptics::SetOutput(std::function<void(HapticImpact)> output) { State().output = std::move(output); }
