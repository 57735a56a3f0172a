/*
 * Shows one rewarded ad at a time and passes its outcome to the caller's two callbacks. Show
 * subscribes to the manager's reward and finished events and stores a Request; OnReward checks the
 * purpose and runs grant, and OnFinished clears the Request and runs finished. The reward has to
 * come before the finish, because OnFinished ends both subscriptions.
 */
#include "shop/RewardedAds.h"

#include <optional>

#include "platform/log.h"
#include "publisher/QuenfallAdvertisingManager.h"
#include "publisher/QuenfallAnalyticsManager.h"

namespace {
using QuenfallSDK::QuenfallAdvertisingManager;
using QuenfallSDK::RewardedVideoAdType;

struct Request {
    RewardedVideoAdType purpose = RewardedVideoAdType::Other;
    Ref<Object> owner;
    bool hadOwner = false;
    std::function<void()> grant;
    std::function<void(bool)> finished;
    bool granted = false;
    int rewardSubscription = 0;
    int finishedSubscription = 0;
};

std::optional<Request>& Current() {
    static std::optional<Request> request;
    return request;
}

// An empty Ref means a removed owner only if one was given; a request without an owner still gets
// its callbacks.
bool OwnerGone(const Request& r) { return r.hadOwner && !r.owner; }

void Unsubscribe(const Request& r) {
    QuenfallAdvertisingManager::UnsubscribeRewardedVideoAdReward(r.rewardSubscription);
    QuenfallAdvertisingManager::UnsubscribeRewardedVideoAdFinished(r.finishedSubscription);
}
}  // namespace

bool RewardedAds::Ready() {
    QuenfallAdvertisingManager* manager = QuenfallAdvertisingManager::Instance();
    return manager && !Busy() && manager->IsRewardedVideoAdReady();
}

bool RewardedAds::Busy() { return Current().has_value(); }

bool RewardedAds::Show(RewardedVideoAdType purpose, const Object* owner, std::function<void()> grant,
                       std::function<void(bool)> finished) {
    // Comes before the subscriptions, so a refused call leaves none behind.
    if (!Ready()) return false;
    Request request;
    // Listening only while our ad is up: a reward with nobody asking stays the manager's to report.
    request.rewardSubscription =
        QuenfallAdvertisingManager::SubscribeRewardedVideoAdReward([](RewardedVideoAdType type) { OnReward(type); });
    request.finishedSubscription = QuenfallAdvertisingManager::SubscribeRewardedVideoAdFinished([] { OnFinished(); });
    request.purpose = purpose;
    request.owner = const_cast<Object*>(owner);
    request.hadOwner = owner != nullptr;
    request.grant = std::move(grant);
    request.finished = std::move(finished);
    // In place before the ad is shown, since OnReward and OnFinished both do nothing without a
    // request.
    Current() = std::move(request);
    QuenfallAdvertisingManager::Instance()->ShowRewardedVideoAd(purpose);
    return true;
}

void RewardedAds::OnReward(RewardedVideoAdType type) {
    std::optional<Request>& request = Current();
    if (!request || request->granted) return;
    // Here granted stays false, so the right reward can still be granted while the ad is up.
    if (type != request->purpose) {
        Log::Warning(std::string("Rewarded ad: the reward came for ") + QuenfallSDK::RewardedVideoAdTypeName(type) +
                     " while the ad on screen was for " + QuenfallSDK::RewardedVideoAdTypeName(request->purpose) +
                     "; nothing is granted");
        return;
    }
    // Marked before the owner check and before grant, so a repeated reward does nothing. With the
    // owner removed grant does not run, yet the reward counts as used and OnFinished does not ask
    // the manager to forget it.
    request->granted = true;
    if (OwnerGone(*request)) return;
    QuenfallSDK::QuenfallAnalyticsManager::CustomTrackingEvent(
        std::string("ad:reward:") + QuenfallSDK::RewardedVideoAdTypeName(type), 1);
    if (request->grant) request->grant();
}

void RewardedAds::OnFinished() {
    std::optional<Request>& current = Current();
    if (!current) return;
    // Moved out and cleared before finished runs, so finished may show another ad. By contrast,
    // grant runs with the request still in place, and a Show from there returns false.
    Request request = std::move(*current);
    current.reset();
    Unsubscribe(request);
    // No interstitial follows straight on a rewarded ad: the spacing starts again now.
    QuenfallAdvertisingManager::ResetInterstitialSpacing();
    // An ad closed before its reward leaves no purpose waiting: a later ad for another
    // purpose is reported for that one, not for this.
    if (!request.granted) {
        if (QuenfallAdvertisingManager* manager = QuenfallAdvertisingManager::Instance()) {
            manager->ForgetPendingReward(request.purpose);
        }
    }
    if (request.finished && !OwnerGone(request)) request.finished(request.granted);
}

void RewardedAds::Reset() {
    // Neither callback runs. The request holds the subscription ids, so it is cleared last.
    if (Current()) Unsubscribe(*Current());
    Current().reset();
}
