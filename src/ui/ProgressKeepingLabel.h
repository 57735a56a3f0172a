// The data-settings panel's line on whether the browser keeps the player's progress, following the
// browser's answer when it comes; empty on the desktop.
#pragma once

#include "platform/canvas.h"
#include "platform/scene_object.h"

class ProgressKeepingLabel : public Behaviour {
public:
    void SetText(TextLabel* text) { _text = text; }

protected:
    void OnFrame() override;

private:
    Ref<TextLabel> _text;
};
