// A button that offers a reward for watching an ad: shown only while an ad is ready and the
// offer makes sense, hidden otherwise; a tap shows the ad for its purpose and the reward comes
// only with the manager's reward for that purpose.
#pragma once

#include <functional>

#include "platform/canvas.h"
#include "platform/scene_object.h"
#include "publisher/RewardedVideoAdType.h"

class RewardedOfferButton : public Behaviour {
public:
    // The button this offer shows and hides; it lives elsewhere, so hiding it stops nothing here.
    void SetButton(Button* button);
    void SetPurpose(QuenfallSDK::RewardedVideoAdType purpose) { _purpose = purpose; }
    // Whether the offer makes sense now (diamonds to triple, a level lost twice, an item to give).
    void SetWanted(std::function<bool()> wanted) { _wanted = std::move(wanted); }
    // What the reward gives.
    void SetGrant(std::function<void()> grant) { _grant = std::move(grant); }
    // Told when the offer comes and goes, so the screen can make room for it.
    void SetOnShown(std::function<void(bool)> onShown) { _onShown = std::move(onShown); }

    bool Shown() const { return _shown; }
    // The tap: shows the ad.
    void Watch();

protected:
    void OnFrame() override;

private:
    Ref<Button> _button;
    QuenfallSDK::RewardedVideoAdType _purpose = QuenfallSDK::RewardedVideoAdType::Other;
    std::function<bool()> _wanted;
    std::function<void()> _grant;
    std::function<void(bool)> _onShown;
    bool _shown = false;
    bool _known = false;
};
