// The "NEW" card: the first time a player meets a kind of hazard, a small card over the in-game
// HUD names it and says in one line how to get past it. Each kind's card is shown once; which
// have been shown is kept in the stored settings.
#pragma once

#include <string>

#include "content/level_file.h"

class Transform;

// The stored-settings key that remembers the card of `kind` was shown.
std::string NewThingSeenKey(ObstacleKind kind);
// The card's name and line for a hazard kind.
struct NewThingText {
    const char* title;
    const char* line;
};
NewThingText NewThingTextOf(ObstacleKind kind);

// Shows the card of the first hazard kind in `level` not met before, and remembers it; none when
// every kind there has been met.
void ShowNewThingCard(Transform& root, const LevelDescription& level);
