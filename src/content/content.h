// Registers the game's scenes and templates with the engine.
#pragma once

#include <string>
#include <vector>

#include "content/level_scene.h"

// The shipped level files are read as `levels` says (see RegisterLevelScenes).
void RegisterContent(LevelReading levels = LevelReading::Now);
// Registers a level file from anywhere (convoy --level) as a level scene named after the file,
// played as a level like the shipped ones. False with `error` as one line when it cannot be built.
bool RegisterLevelFileScene(const std::string& path, std::string& name, std::string& error);
// The scene a player starts in.
std::string StartSceneName();
// The scenes the scene manager plays as levels: the five fixed ones and those the level groups name.
std::vector<std::string> LevelSceneNames();
// The scene to load for a run asked to start in `asked`. A level scene is played as a player
// plays it, in the main scene that runs the game around it (the monitor, the menus, the next
// level), as that scene's first level; any other scene starts as itself.
std::string SceneToStartIn(const std::string& asked);
