// The panel shown on a win: the level just won, the diamonds it earned, the next-level button
// and, while an ad is ready, the offer to triple the diamonds for watching it.
#pragma once

#include <cstdint>

#include "platform/canvas.h"
#include "ui/MenuPanel.h"

class WinMenu : public MenuPanel {
public:
    void Open() override;
    void Close() override;
    // Next-level button: after the break between levels (an interstitial when one is due),
    // resets the monitor (closing this menu) and loads the next level scene.
    void NextLevel();
    // The offer makes sense: the level earned diamonds and they are not tripled yet.
    bool CanTriple() const;
    // The reward of the ad: the diamonds this level earned, three times over.
    void TripleDiamonds();

    void SetLevelText(TextLabel* label) { _levelText = label; }
    void SetDiamondsText(TextLabel* label) { _diamondsText = label; }

private:
    // The stored diamonds now less those when the HUD last reset for a level (never below 0).
    static int32_t EarnedThisLevel();
    void ShowEarned();
    bool _tripled = false;
    Ref<TextLabel> _levelText;
    Ref<TextLabel> _diamondsText;
};
