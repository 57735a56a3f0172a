// The panel shown on a loss, with the restart button and, once the same level is lost twice in
// a row and an ad is ready, the offer to skip the level for watching it. It stays open until
// the level load of the restart resets the game monitor.
#pragma once

#include "ui/MenuPanel.h"

class FailMenu : public MenuPanel {
public:
    void Open() override;
    void Close() override;
    // After the break between levels (an interstitial when one is due), loads the level again.
    void Restart();
    // The offer makes sense: this level was lost at least twice in a row.
    bool CanSkip() const;
    // The reward of the ad: the stored level advances as a win would, with its own analytics
    // event (no completion), and the next level loads.
    void SkipLevel();
};
