// Scene-level commands for on-screen buttons and the pause menu: reload the active scene, go to
// the start menu, and step the stored level up or down.
#pragma once

#include "platform/scene_object.h"

class InGameButtons : public Behaviour {
public:
    // While a level is played the active scene is the main scene.
    static void Restart();
    static void LoadMainMenuScene();
    void NextLevel();
    void PreviousLevel();
};
