// Level scenes built from the level files: one scene per assets/levels/NAME.json, registered
// under NAME. A file that fails its check is reported and registers nothing.
#pragma once

#include <string>
#include <vector>

struct LevelDescription;
class Scene;

// Registers every good level file of the folder; returns the one-line errors of the bad ones,
// for the caller to say.
std::vector<std::string> RegisterLevelScenes(const std::string& levelsFolder);
// Registers one level file under its name (the file name without ".json").
bool RegisterLevelFile(const std::string& path, std::string& name, std::string& error);
// The folder the game ships its levels in.
std::string DefaultLevelsFolder();
// Builds a level into a scene under construction (tests build levels made in code with it).
void BuildLevelScene(Scene& scene, const LevelDescription& level);
