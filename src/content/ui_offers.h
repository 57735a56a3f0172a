// Buttons that offer a reward for watching an ad, in the look of the game's buttons with an "AD"
// badge on their corner, hidden until an ad is ready and the offer makes sense.
#pragma once

#include <functional>
#include <string>

#include "content/ui_widgets.h"
#include "publisher/RewardedVideoAdType.h"

class RewardedOfferButton;

struct RewardedOffer {
    QuenfallSDK::RewardedVideoAdType purpose;
    std::function<bool()> wanted;
    std::function<void()> grant;
    std::function<void(bool shown)> onShown;
};

// The offer's behaviour sits on `keeper`, which stays active while the button comes and goes.
RewardedOfferButton* AddRewardedOffer(const std::string& name, Transform* parent, Vec2 position, Vec2 size,
                                      const std::string& caption, const ui_widgets::ButtonStyle& style, SceneObject& keeper,
                                      RewardedOffer offer);

// The label that shows a button's caption, to change it later.
TextLabel* ButtonCaption(Button& button);
