#include "ui/SettingsSwitches.h"

#include "storage/PlayerSwitches.h"

void SettingsSwitches::OnStart() {
    // The stored choices go in before the listeners exist, so showing them writes nothing back.
    if (Toggle* sound = _soundToggle.Get()) {
        sound->SetIsOnWithoutNotify(PlayerSwitches::SoundOn());
        sound->OnValueChanged().AddListener(this, [](bool on) { PlayerSwitches::SetSoundOn(on); });
    }
    if (Toggle* vibration = _vibrationToggle.Get()) {
        vibration->SetIsOnWithoutNotify(PlayerSwitches::VibrationOn());
        vibration->OnValueChanged().AddListener(this, [](bool on) { PlayerSwitches::SetVibrationOn(on); });
    }
}
