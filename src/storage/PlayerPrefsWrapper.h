// The player's progress keys in the stored settings: the level to play, the highest level
// reached and the diamonds. Every read goes to the stored settings; the game keeps no copy.
#pragma once

#include <cstdint>

class PlayerPrefsWrapper {
public:
    PlayerPrefsWrapper() = delete;

    // Read through a clamp to 1 … MaxLevelReached (the lower bound wins); written as given.
    static int32_t Level();
    static void SetLevel(int32_t value);
    static int32_t MaxLevelReached();
    static void SetMaxLevelReached(int32_t value);
    static int32_t Diamonds();
    static void SetDiamonds(int32_t value);
};
