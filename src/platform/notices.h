// What the game tells the player beside play itself: that saved data could not be read and was put
// aside (told once), how the player's progress is kept, and that a newer build of the page is ready
// to start. The engine and the page find these facts out; the start menu and the data-settings
// panel put them in words.
#pragma once

// How the player's progress outlives this run.
enum class ProgressKeeping {
    OnDisk,        // the desktop: written through to a disk, nothing to tell
    ForGood,       // a browser that promised not to clear the site's storage
    MayBeCleared,  // a browser that may clear it when space runs short
    NotKept,       // nowhere: no storage could be had (a private window, a full or refused store)
};

// What went wrong with the saved data since it was last told.
struct DataMishaps {
    bool settingsUnreadable = false;  // the settings file was damaged and put aside
    bool filesPutAside = false;       // the page found stored files it could not read and put them aside
    bool Any() const { return settingsUnreadable || filesPutAside; }
};

class Notices {
public:
    // Each mishap once: the next call returns it no more.
    static DataMishaps TakeMishaps();
    static ProgressKeeping Keeping();
    // A newer build of the page has been downloaded and waits to be started.
    static bool NewBuildReady();
    // Saves the player's progress and restarts the page into the newer build. The start menu
    // offers it, never a level: a restart there would lose the level under way.
    static void StartNewBuild();
};
