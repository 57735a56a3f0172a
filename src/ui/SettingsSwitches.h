// The start menu's sound and vibration switches: they show the stored choices when the menu
// starts, and each flip stores and applies the new one.
#pragma once

#include "platform/canvas.h"
#include "platform/scene_object.h"

class SettingsSwitches : public Behaviour {
public:
    void SetSoundToggle(Toggle* toggle) { _soundToggle = toggle; }
    void SetVibrationToggle(Toggle* toggle) { _vibrationToggle = toggle; }

protected:
    void OnStart() override;

private:
    Ref<Toggle> _soundToggle;
    Ref<Toggle> _vibrationToggle;
};
