// The start menu's buttons: play (loads the main scene) and the three that change the stored level.
#pragma once

#include "platform/canvas.h"
#include "platform/scene_object.h"

class StartMenuButtons : public Behaviour {
public:
    void LoadLevel();
    void ResetProgress();
    void IncreaseLevel();
    void DecreaseLevel();

    void SetLevelText(TextLabel* label) { _levelText = label; }

protected:
    void OnStart() override { ShowLevel(); }

private:
    void ShowLevel();
    Ref<TextLabel> _levelText;
};
