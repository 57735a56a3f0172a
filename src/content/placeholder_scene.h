// A small scene that shows the engine running before the game's own scenes exist.
#pragma once

void RegisterPlaceholderScene();
