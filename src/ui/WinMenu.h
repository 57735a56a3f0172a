// The panel shown on a win: the level just won, the diamonds it earned and the next-level button.
#pragma once

#include <cstdint>

#include "platform/canvas.h"
#include "ui/MenuPanel.h"

class WinMenu : public MenuPanel {
public:
    void Open() override;
    void Close() override;
    // Next-level button: resets the monitor (closing this menu), then loads the next level scene.
    void NextLevel();

    void SetLevelText(TextLabel* label) { _levelText = label; }
    void SetDiamondsText(TextLabel* label) { _diamondsText = label; }

private:
    // The stored diamonds now less those when the HUD last reset for a level (never below 0).
    static int32_t EarnedThisLevel();
    Ref<TextLabel> _levelText;
    Ref<TextLabel> _diamondsText;
};
