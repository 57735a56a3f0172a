// The main scene's canvas: the HUD, the backdrop and the win, fail and pause menus under the UI
// controller, and the confetti holder that a win fires.
#pragma once

#include "platform/scenes.h"

class UIcontroller;
class UIeffects;

struct MainCanvas {
    UIcontroller* ui = nullptr;
    UIeffects* effects = nullptr;
};

// Builds inside the scene under construction. The menus are made before the controller, so
// their first frames (which take their resting places) run before the controller closes them.
MainCanvas BuildMainCanvas(Scene& scene);

// Resting places of the panels, off screen: where they slide back to when closed. Far enough
// for every shape from 9:21 portrait to 21:9 landscape, where the canvas is longest that way.
inline constexpr float kWinMenuRestY = 2600.0f;
inline constexpr float kFailMenuRestY = -2600.0f;
inline constexpr float kPauseMenuRestX = -3000.0f;
