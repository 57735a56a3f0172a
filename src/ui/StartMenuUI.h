// Fills a level label with the stored level when the start menu scene starts.
#pragma once

#include "platform/canvas.h"
#include "platform/scene_object.h"

class StartMenuUI : public Behaviour {
public:
    void UpdateLevelText();
    void SetLevelText(TextLabel* label) { _levelText = label; }

protected:
    void OnStart() override { UpdateLevelText(); }

private:
    Ref<TextLabel> _levelText;
};
