/*
 * Stores the sound and vibration switches and applies each change at once to audio and haptics;
 * both count as on until stored.
 */
#include "storage/PlayerSwitches.h"

#include "platform/audio.h"
#include "platform/haptics.h"
#include "platform/stored_settings.h"

namespace {
constexpr const char* kSoundKey = "SoundOn";
constexpr const char* kVibrationKey = "VibrationOn";
}  // namespace

bool PlayerSwitches::SoundOn() { return StoredSettings::GetInt(kSoundKey, 1) != 0; }

void PlayerSwitches::SetSoundOn(bool on) {
    StoredSettings::SetInt(kSoundKey, on ? 1 : 0);
    AudioListener::SetMuted(!on);
}

bool PlayerSwitches::VibrationOn() { return StoredSettings::GetInt(kVibrationKey, 1) != 0; }

void PlayerSwitches::SetVibrationOn(bool on) {
    StoredSettings::SetInt(kVibrationKey, on ? 1 : 0);
    Haptics::SetEnabled(on);
}

// Passes the stored switches to audio and haptics without writing them; sound is inverted, because
// the listener takes a mute flag.
void PlayerSwitches::ApplyStored() {
    AudioListener::SetMuted(!SoundOn());
    Haptics::SetEnabled(VibrationOn());
}
