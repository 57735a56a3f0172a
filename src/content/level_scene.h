// Level scenes built from the level files: one scene per assets/levels/NAME.json, registered
// under NAME. A file that fails its check is reported and registers nothing.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct LevelDescription;
class Scene;

// When a folder's level files are read. Now: every file is read and checked as it is registered,
// and a bad one registers nothing. WhenNeeded: each is registered under its file name at once and
// read when its scene is first built or when ReadWaitingLevelFiles reaches it, whichever comes
// first: a browser's first menu needs no level, and on a slow phone reading a hundred files first
// keeps it from the player for a third of a second.
enum class LevelReading { Now, WhenNeeded };

// Registers the folder's level files; returns the one-line errors of the bad ones (read now), for
// the caller to say.
std::vector<std::string> RegisterLevelScenes(const std::string& levelsFolder, LevelReading reading = LevelReading::Now);
// Reads up to `count` of the files registered to be read when needed and not read yet, and gives
// the one-line errors of the bad ones, those found by building a scene included (such a scene is
// left empty). True while files are still waiting.
bool ReadWaitingLevelFiles(std::size_t count, std::vector<std::string>& errors);
// Registers one level file under its name (the file name without ".json").
bool RegisterLevelFile(const std::string& path, std::string& name, std::string& error);
// The folder the game ships its levels in.
std::string DefaultLevelsFolder();
// Builds a level into a scene under construction (tests build levels made in code with it).
void BuildLevelScene(Scene& scene, const LevelDescription& level);
