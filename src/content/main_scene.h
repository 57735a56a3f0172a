// The main scene "Main": the scene manager, the game monitor, the level chooser with the groups
// of assets/level_groups.json, and the canvas with the HUD and the menus.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "flow/LevelSystem.h"

void RegisterMainScene();

// Parses the chooser's groups. On failure returns false with `error` as one line naming the
// source and the bad entry ("SOURCE: $.groups[1].levels[2]: …"); `out` is left untouched.
// `sceneExists` says whether a candidate names a scene the game has.
bool ParseLevelGroups(const std::string& text, const std::string& source,
                      const std::function<bool(const std::string&)>& sceneExists,
                      std::vector<LevelSystem::GroupItem>& out, std::string& error);

// The groups from the game's file; a bad or missing file is one error line, and the chooser then
// plays the five fixed levels by weight from level 6 on, so play goes on.
std::vector<LevelSystem::GroupItem> LoadLevelGroups();
std::vector<LevelSystem::GroupItem> LoadLevelGroups(const std::string& path);

// Every candidate scene named by the game's group file (empty when the file is bad).
std::vector<std::string> LevelGroupSceneNames();
