/*
 * Checks the offer's condition every frame and passes on only a change, the first check counting
 * as one.
 */
#include "ui/RewardedOfferButton.h"

#include "shop/RewardedAds.h"

void RewardedOfferButton::SetButton(Button* button) {
    _button = button;
    if (button) button->OnClick().AddListener(this, [this] { Watch(); });
}

void RewardedOfferButton::OnFrame() {
    const bool show = (!_wanted || _wanted()) && RewardedAds::Ready();
    if (_known && show == _shown) return;
    _known = true;
    _shown = show;
    if (Button* button = _button.Get()) button->Owner().SetActive(show);
    if (_onShown) _onShown(show);
}

void RewardedOfferButton::Watch() {
    if (!_shown) return;
    // The callback holds its own copy of the grant, so it reads nothing from this object later.
    std::function<void()> grant = _grant;
    RewardedAds::Show(_purpose, this, [grant] {
        if (grant) grant();
    });
}
