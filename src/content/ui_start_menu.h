// The start menu's canvas: the game's title, the stored level, the play button and the three
// level buttons (reset, down, up).
#pragma once

class StartMenuButtons;

// Builds inside the scene under construction.
StartMenuButtons* BuildStartMenuCanvas();
