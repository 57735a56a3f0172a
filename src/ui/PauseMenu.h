// The pause panel: opening it stops the game (time scale 0) and its slide runs on unscaled
// time; resume closes it, the main-menu button goes to the start menu scene.
#pragma once

#include "platform/canvas.h"
#include "ui/MenuPanel.h"

class PauseMenu : public MenuPanel {
public:
    void Open() override;
    void Close() override;
    void Resume();
    void MainMenu();
    // Ends the program (where a program can end itself: not in a page).
    void Quit();

    void SetLevelText(TextLabel* label) { _levelText = label; }

private:
    Ref<TextLabel> _levelText;
};
