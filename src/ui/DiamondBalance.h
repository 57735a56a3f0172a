// The player's diamond total on a label, wherever it can change: it follows the stored diamonds
// each frame and pops in (a short punch of its scale) whenever the total changes.
#pragma once

#include <cstdint>

#include "platform/canvas.h"
#include "platform/scene_object.h"

class DiamondBalance : public Behaviour {
public:
    void SetText(TextLabel* label) { _text = label; }
    // What the label shows now.
    int32_t Shown() const { return _shown; }
    // Pop-ins since the balance came on screen.
    int PopIns() const { return _popIns; }

protected:
    void OnEnable() override;
    void OnFrame() override;

private:
    void Show(bool popIn);
    Ref<TextLabel> _text;
    int32_t _shown = 0;
    int _popIns = 0;
};
