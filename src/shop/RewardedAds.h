// The game's side of rewarded ads: one ad at a time, shown for one purpose, granting only when
// the advertising manager reports the reward for that very purpose while the ad is up. A closed
// ad, or a reward reported for another purpose, grants nothing.
#pragma once

#include <functional>
#include <string>

#include "platform/object.h"
#include "publisher/RewardedVideoAdType.h"

class RewardedAds {
public:
    RewardedAds() = delete;

    // An ad could be shown now: the manager has one ready and none of ours is up.
    static bool Ready();
    // One of ours is up.
    static bool Busy();
    // Shows an ad for `purpose`. `grant` runs at most once, on the reward for `purpose`, and not
    // once `owner` is removed; `finished` runs when the ad is over, saying whether it granted.
    // False, and nothing happens, when no ad is ready.
    static bool Show(QuenfallSDK::RewardedVideoAdType purpose, const Object* owner, std::function<void()> grant,
                     std::function<void(bool granted)> finished = {});

    // Forgets the ad that is up, as a new run of the game starts (tests).
    static void Reset();

private:
    static void OnReward(QuenfallSDK::RewardedVideoAdType type);
    static void OnFinished();
};
