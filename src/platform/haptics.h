// Short vibrations of the device: a light and a medium impact, and a switch to turn them off.
#pragma once

enum class HapticImpact { Light, Medium };
const char* HapticImpactName(HapticImpact impact);

class Haptics {
public:
    static void Light();
    static void Medium();
    // On by default; while off impacts are neither played nor recorded.
    static void SetEnabled(bool enabled);
    static bool Enabled();
};
