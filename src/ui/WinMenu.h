// The panel shown on a win: the level just won and the next-level button.
#pragma once

#include "platform/canvas.h"
#include "ui/MenuPanel.h"

class WinMenu : public MenuPanel {
public:
    void Open() override;
    void Close() override;
    // Next-level button: resets the monitor (closing this menu), then loads the next level scene.
    void NextLevel();

    void SetLevelText(TextLabel* label) { _levelText = label; }

private:
    Ref<TextLabel> _levelText;
};
