// A stand-in level scene (a road, a car that drives itself to a finish, a camera) for every level
// name the game asks for that has no level of its own yet, so the game flow runs end to end.
#pragma once

#include <string>
#include <vector>

// Registers the stand-in under each of the names that no scene has been registered for.
void RegisterPlaceholderLevels(const std::vector<std::string>& names);
