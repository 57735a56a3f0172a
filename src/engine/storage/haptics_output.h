// Where impacts go: a record of what was played (tests read it) and an optional output that a
// backend with a rumble device installs. The engine itself knows no device.
#pragma once

#include <deque>
#include <functional>

#include "platform/haptics.h"

namespace haptics {

struct Pulse {
    HapticImpact impact;
    long long frame;     // the engine's frame, -1 outside an engine
    double gameTime;
};

// The most recent pulses played, oldest first (the last few hundred; older ones drop off).
const std::deque<Pulse>& Played();
void ClearPlayed();

// Called for each pulse played; none by default. Returns nothing: a device that cannot rumble
// simply does not.
void SetOutput(std::function<void(HapticImpact)> output);

}  // namespace haptics
