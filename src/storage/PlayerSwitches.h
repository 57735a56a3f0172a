// The player's sound and vibration switches. They live in the stored settings under "SoundOn" and
// "VibrationOn" (1 on, 0 off; a missing key reads as on) and are applied to the game's audio and
// haptics, so every sound and every vibration honours them.
#pragma once

class PlayerSwitches {
public:
    PlayerSwitches() = delete;

    static bool SoundOn();
    // Stores the switch and applies it at once.
    static void SetSoundOn(bool on);
    static bool VibrationOn();
    static void SetVibrationOn(bool on);
    // Applies the stored switches: when a run starts, before anything is played.
    static void ApplyStored();
};
