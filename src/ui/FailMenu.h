// The panel shown on a loss, with the restart button. It stays open until the level load of
// the restart resets the game monitor.
#pragma once

#include "ui/MenuPanel.h"

class FailMenu : public MenuPanel {
public:
    void Open() override;
    void Close() override;
    void Restart();
};
