// Interstitial ads with manners: one may come in the break between two levels, after the win or
// fail menu's button and before the next level loads, never before the player has played the
// first level that has them, and never sooner than the spacing after the last interstitial or
// rewarded ad. The first level and the spacing come from remote configuration.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/object.h"

class InterstitialBreaks {
public:
    InterstitialBreaks() = delete;

    // Remote configuration: the first level after which interstitials come (whole number), and
    // the spacing in seconds under the advertising manager's own key.
    static constexpr const char* kFirstLevelKey = "interstitialFirstLevel";
    static constexpr int32_t kDefaultFirstLevel = 4;
    static constexpr float kDefaultSpacing = 30;

    // Whether the break after playing `playedLevel` gets an interstitial now.
    static bool Due(int32_t playedLevel);
    // The break after playing `playedLevel`: `next` runs at once, or once the interstitial is
    // over, whatever its outcome; not at all once `owner` is removed. A second break asked for
    // while one is on is refused.
    static void BeforeNextLevel(int32_t playedLevel, const Object* owner, std::function<void()> next);
    // A break is on: an interstitial is up and the next level waits for it.
    static bool InBreak();

    // The autopilot plays on without breaks: each one ends at once, with no ad shown.
    static void SetSkipped(bool skipped);

    // Forgets a break that is on, as a new run of the game starts (tests).
    static void Reset();
};
