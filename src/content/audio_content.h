// The game's audio manager: one made with the synthesised sound table whenever the start menu
// scene or the main scene loads. The first one keeps the theme going across every later load;
// the ones that come after it remove themselves. Each of those loads applies the player's stored
// sound and vibration switches first.
#pragma once

inline constexpr const char* kAudioManagerTemplate = "Audio/AudioManager";
// The buttons' and switches' click, in the table beside the game's own sounds.
inline constexpr const char* kClickSound = "Click";

void RegisterAudioContent();
