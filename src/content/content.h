// Registers the game's scenes and templates with the engine.
#pragma once

#include <string>

void RegisterContent();
// The scene a player starts in.
std::string StartSceneName();
