// The running application: quitting, whether it runs with a window, and what it offers the
// player and the developer beyond the game itself.
#pragma once

class Application {
public:
    static void Quit();
    static bool IsHeadless();
    // Whether anything draws what the game shows: a window, a page, a headless run that builds its
    // pictures. False in a headless run that builds none (a benchmark, the autopilot's demo, the
    // level lab's plays): there what only shows need not be made.
    static bool DrawsFrames();
    // Whether the program can end itself: a desktop program can, a browser page cannot (the
    // player closes the tab), so it shows no quit button.
    static bool CanQuit();
    // The developer's keys (win at once, reset the level, knock off or add parts) and the start
    // menu's level picker. Off for players: a driving player's first keys must not win or reset.
    static bool DebugControls();
};
