/*
 * Drives the advertising service from start-up to shutdown and turns its notifications into the
 * game's own events. Start-up runs as a chain: the component subscribes to the initialised
 * notification, starts the service, and only when that notification arrives sets up attribution,
 * the remaining subscriptions, the first loads and the banner. From then on each full-screen ad
 * format runs a loop in which closing, a failed display or a failed load leads to the next load.
 * The outcome events and the spacing clock are class-wide and do not belong to one manager, while
 * the reward flags, retry counts and subscription ids belong to the instance. Paid impressions
 * take a separate path that ends in a local record file.
 */
#include "publisher/QuenfallAdvertisingManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/analytics.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/time.h"
#include "publisher/PlayerID.h"
#include "toolkit/SingletonRule.h"

namespace QuenfallSDK {

namespace {
// A function-local static is built on first use, so this reference exists whatever the order of
// static initialisation. Instance() reads it and OnCreate hands it to ClaimSingleton.
Ref<QuenfallAdvertisingManager>& Registered() {
    static Ref<QuenfallAdvertisingManager> instance;
    return instance;
}
// The four event accessors share this pattern: one static event built on first use. Game code can
// therefore subscribe before a manager exists, and its subscriptions stay when a manager is
// destroyed, because Unsubscribe leaves only the service's events.
AtomicEvent<>& InterstitialAdFinished() {
    static AtomicEvent<> event;
    return event;
}
AtomicEvent<>& RewardedVideoAdFinished() {
    static AtomicEvent<> event;
    return event;
}
AtomicEvent<RewardedVideoAdType>& RewardedVideoAdReward() {
    static AtomicEvent<RewardedVideoAdType> event;
    return event;
}
AtomicEvent<>& RewardedVideoLoaded() {
    static AtomicEvent<> event;
    return event;
}

// 2, 4, 8 … 64 seconds, and 64 from then on.
float BackOffDelay(int attempt) { return static_cast<float>(1 << std::min(6, std::max(0, attempt))); }
}  // namespace

// Seconds of unscaled physics time, not wall-clock time. It starts at 0, so the spacing must also
// pass once before the flag first turns true in a run.
float QuenfallAdvertisingManager::timeSinceLastInterstitialAd = 0;
float QuenfallAdvertisingManager::minTimeBetweenInterstitialAds = 30;

QuenfallAdvertisingManager* QuenfallAdvertisingManager::Instance() { return Registered().Get(); }

int QuenfallAdvertisingManager::SubscribeInterstitialAdFinished(InterstitialEventFinishedDelegate handler) {
    return InterstitialAdFinished().Subscribe(std::move(handler));
}
void QuenfallAdvertisingManager::UnsubscribeInterstitialAdFinished(int id) { InterstitialAdFinished().Unsubscribe(id); }
int QuenfallAdvertisingManager::SubscribeRewardedVideoAdFinished(RewardedVideoEventFinishedDelegate handler) {
    return RewardedVideoAdFinished().Subscribe(std::move(handler));
}
void QuenfallAdvertisingManager::UnsubscribeRewardedVideoAdFinished(int id) { RewardedVideoAdFinished().Unsubscribe(id); }
int QuenfallAdvertisingManager::SubscribeRewardedVideoAdReward(RewardVideoAdEventRewardDelegate handler) {
    return RewardedVideoAdReward().Subscribe(std::move(handler));
}
void QuenfallAdvertisingManager::UnsubscribeRewardedVideoAdReward(int id) { RewardedVideoAdReward().Unsubscribe(id); }
int QuenfallAdvertisingManager::SubscribeRewardedVideoLoaded(RewardedVideoEventLoadedDelegate handler) {
    return RewardedVideoLoaded().Subscribe(std::move(handler));
}
void QuenfallAdvertisingManager::UnsubscribeRewardedVideoLoaded(int id) { RewardedVideoLoaded().Unsubscribe(id); }

// ---- lifecycle ----

void QuenfallAdvertisingManager::OnCreate() {
    // The claim comes before the rest, so Instance() is backed by the registered reference before
    // any later lifecycle step needs it.
    ClaimSingleton(Registered(), *this);
    KeepAcrossLoads(&Owner());
    // These names must match the strings given to Invoke in the two load-failure handlers; a
    // rename on one side only would break the delayed retry.
    RegisterMethod("LoadInterstitial", [this] { LoadInterstitial(); });
    RegisterMethod("LoadRewardedAd", [this] { LoadRewardedAd(); });
}

void QuenfallAdvertisingManager::OnStart() {
    // The order matters: the reward handler takes the first pending entry, so earlier purposes win
    // over later ones. Until this runs the table is empty, and marking or forgetting a purpose
    // changes nothing.
    rewards = {{RewardedVideoAdType::ExtraCoins, false},
               {RewardedVideoAdType::ShopCoins, false},
               {RewardedVideoAdType::CustomizationDiscount, false},
               {RewardedVideoAdType::SkipLevel, false},
               {RewardedVideoAdType::Other, false}};
    // Subscribed before InitializeSdk, so the notification cannot be missed even if the service
    // answers at once. The id is kept for Unsubscribe.
    _initializedSubscription = AdMediation::Callbacks().OnSdkInitializedEvent.Subscribe(
        [this](const SdkConfiguration& configuration) { OnSdkInitialized(configuration); });
    AdMediation::SetSdkKey(AdMediation::ConfiguredSdkKey());
    AdMediation::InitializeSdk();
}

void QuenfallAdvertisingManager::OnPhysicsStep() {
    // The time is unscaled, so slowing or pausing game time through the time scale does not
    // stretch the spacing.
    timeSinceLastInterstitialAd += Time::UnscaledPhysicsDeltaTime();
    // Recomputed at every step, so a changed minimum takes effect at the next one. With a minimum
    // of 30, a count of 29.5 plus a step of 0.5 gives 30 and sets the flag, since the limit itself
    // counts as passed.
    _shouldShowInterstitialAd = timeSinceLastInterstitialAd >= minTimeBetweenInterstitialAds;
}

void QuenfallAdvertisingManager::OnDestroy() { Unsubscribe(); }

void QuenfallAdvertisingManager::ResetInterstitialSpacing() {
    // The clock is static and restarts even with no manager. The flag belongs to the instance and
    // is cleared as well, because it would otherwise keep its old value until the next physics
    // step.
    timeSinceLastInterstitialAd = 0;
    if (QuenfallAdvertisingManager* manager = Instance()) manager->_shouldShowInterstitialAd = false;
}

void QuenfallAdvertisingManager::ForgetPendingReward(RewardedVideoAdType type) {
    // Clears the flag for this purpose only; other pending purposes keep theirs and their place in
    // the search order.
    for (auto& [purpose, pending] : rewards) {
        if (purpose == type) pending = false;
    }
}

// Leaves every notification recorded by this manager. The handlers capture the manager's pointer,
// so they must be gone before it is. Zeroed ids and emptied lists make a second call do nothing.
void QuenfallAdvertisingManager::Unsubscribe() {
    auto& callbacks = AdMediation::Callbacks();
    if (_initializedSubscription) callbacks.OnSdkInitializedEvent.Unsubscribe(_initializedSubscription);
    _initializedSubscription = 0;
    // Each entry pairs the address of an event with the id that event gave out, so one loop covers
    // the interstitial, rewarded, banner and MRec events alike.
    for (auto& [event, id] : _adInfoSubscriptions) event->Unsubscribe(id);
    for (auto& [event, id] : _errorSubscriptions) event->Unsubscribe(id);
    for (auto& [event, id] : _displayFailSubscriptions) event->Unsubscribe(id);
    _adInfoSubscriptions.clear();
    _errorSubscriptions.clear();
    _displayFailSubscriptions.clear();
    if (_rewardSubscription) callbacks.Rewarded.OnAdReceivedRewardEvent.Unsubscribe(_rewardSubscription);
    _rewardSubscription = 0;
}

void QuenfallAdvertisingManager::OnSdkInitialized(const SdkConfiguration& configuration) {
    // Attribution first: installs are measured whatever happens to the ads. The device's
    // identifiers are personal data: where the consent rules apply they are collected only with
    // the advertising consent the player has given, as it stands at this start.
    bool collect = configuration.consentDialogState != ConsentDialogState::Applies || AdMediation::HasUserConsent();
    // Both identifier settings follow the single decision above and are made before InitSdk and
    // StartSdk, so they are in place when attribution begins.
    Attribution::SetCollectAndroidId(collect);
    Attribution::SetCollectImei(collect);
    Log::Info(collect ? "Setting Android ID & IMEI Collection to True" : "Setting Android ID & IMEI Collection to False");
    Attribution::SetIsDebug(isDebug);
    // The manager is passed as conversion listener only when getConversionData is set; otherwise
    // the service gets no listener and the four conversion callbacks below are not asked for.
    Attribution::InitSdk(devKey, appID, getConversionData ? this : nullptr);
    Attribution::StartSdk();

    auto& callbacks = AdMediation::Callbacks();
    // The three helpers differ only in event signature. Each subscribes a member function and
    // records the event with its id in the matching list; a subscription made without that record
    // would outlive the manager.
    auto adInfo = [this](ServiceEvent<const std::string&, const AdInfo&>& event,
                         void (QuenfallAdvertisingManager::*handler)(const std::string&, const AdInfo&)) {
        // The member pointer is captured by value, because the helper's parameter is gone by the
        // time the event is raised.
        int id = event.Subscribe([this, handler](const std::string& unit, const AdInfo& info) { (this->*handler)(unit, info); });
        _adInfoSubscriptions.emplace_back(&event, id);
    };
    auto error = [this](ServiceEvent<const std::string&, const ErrorInfo&>& event,
                        void (QuenfallAdvertisingManager::*handler)(const std::string&, const ErrorInfo&)) {
        int id = event.Subscribe([this, handler](const std::string& unit, const ErrorInfo& e) { (this->*handler)(unit, e); });
        _errorSubscriptions.emplace_back(&event, id);
    };
    auto displayFail = [this](ServiceEvent<const std::string&, const ErrorInfo&, const AdInfo&>& event,
                              void (QuenfallAdvertisingManager::*handler)(const std::string&, const ErrorInfo&, const AdInfo&)) {
        int id = event.Subscribe([this, handler](const std::string& unit, const ErrorInfo& e, const AdInfo& info) {
            (this->*handler)(unit, e, info);
        });
        _displayFailSubscriptions.emplace_back(&event, id);
    };

    // One handler serves all four formats; the record tells them apart by the ad format carried in
    // the ad info.
    adInfo(callbacks.Interstitial.OnAdRevenuePaidEvent, &QuenfallAdvertisingManager::OnAdRevenuePaidEvent);
    adInfo(callbacks.Rewarded.OnAdRevenuePaidEvent, &QuenfallAdvertisingManager::OnAdRevenuePaidEvent);
    adInfo(callbacks.Banner.OnAdRevenuePaidEvent, &QuenfallAdvertisingManager::OnAdRevenuePaidEvent);
    adInfo(callbacks.MRec.OnAdRevenuePaidEvent, &QuenfallAdvertisingManager::OnAdRevenuePaidEvent);

    adInfo(callbacks.Interstitial.OnAdLoadedEvent, &QuenfallAdvertisingManager::OnInterstitialLoadedEvent);
    error(callbacks.Interstitial.OnAdLoadFailedEvent, &QuenfallAdvertisingManager::OnInterstitialLoadFailedEvent);
    adInfo(callbacks.Interstitial.OnAdDisplayedEvent, &QuenfallAdvertisingManager::OnInterstitialDisplayedEvent);
    adInfo(callbacks.Interstitial.OnAdClickedEvent, &QuenfallAdvertisingManager::OnInterstitialClickedEvent);
    adInfo(callbacks.Interstitial.OnAdHiddenEvent, &QuenfallAdvertisingManager::OnInterstitialHiddenEvent);
    displayFail(callbacks.Interstitial.OnAdDisplayFailedEvent, &QuenfallAdvertisingManager::OnInterstitialAdFailedToDisplayEvent);
    // Requested only after the interstitial handlers are in place, so neither a quick success nor
    // a quick failure goes unnoticed. A missed failure would mean no retry.
    LoadInterstitial();

    InitializeRewardedAds();
    if (ShouldShowBannerAds) InitializeBannerAds();
    if (ShouldShowDebugger) AdMediation::ShowMediationDebugger();
    Analytics::SubscribeToAdImpressions();
}

// Subscribes the rewarded handlers and then requests the first ad, in that order for the same
// reason as with interstitials. Each call adds another full set of subscriptions, and
// OnSdkInitialized already makes one.
void QuenfallAdvertisingManager::InitializeRewardedAds() {
    auto& r = AdMediation::Callbacks().Rewarded;
    auto adInfo = [this](ServiceEvent<const std::string&, const AdInfo&>& event,
                         void (QuenfallAdvertisingManager::*handler)(const std::string&, const AdInfo&)) {
        int id = event.Subscribe([this, handler](const std::string& unit, const AdInfo& info) { (this->*handler)(unit, info); });
        _adInfoSubscriptions.emplace_back(&event, id);
    };
    adInfo(r.OnAdLoadedEvent, &QuenfallAdvertisingManager::OnRewardedAdLoadedEvent);
    _errorSubscriptions.emplace_back(&r.OnAdLoadFailedEvent, r.OnAdLoadFailedEvent.Subscribe([this](const std::string& u, const ErrorInfo& e) {
        OnRewardedAdLoadFailedEvent(u, e);
    }));
    adInfo(r.OnAdDisplayedEvent, &QuenfallAdvertisingManager::OnRewardedAdDisplayedEvent);
    adInfo(r.OnAdClickedEvent, &QuenfallAdvertisingManager::OnRewardedAdClickedEvent);
    adInfo(r.OnAdHiddenEvent, &QuenfallAdvertisingManager::OnRewardedAdHiddenEvent);
    _displayFailSubscriptions.emplace_back(
        &r.OnAdDisplayFailedEvent,
        r.OnAdDisplayFailedEvent.Subscribe([this](const std::string& u, const ErrorInfo& e, const AdInfo& i) {
            OnRewardedAdFailedToDisplayEvent(u, e, i);
        }));
    // The reward notification has a signature of its own and a single subscriber here, so one id
    // is enough in place of a list.
    _rewardSubscription = r.OnAdReceivedRewardEvent.Subscribe(
        [this](const std::string& u, const Reward& reward, const AdInfo& i) { OnRewardedAdReceivedRewardEvent(u, reward, i); });
    LoadRewardedAd();
}

// ---- interstitials ----

void QuenfallAdvertisingManager::LoadInterstitial() {
    // The Android setting is copied again at every load, so a changed unit is used from the next
    // load on. If the setting is none, a unit taken earlier stays in use.
    if (InterstitialAdUnitAndroid) {
        interstitialAdUnit = InterstitialAdUnitAndroid;
    } else {
        Log::Error("No Interstitial Ad Unit was entered for Android");
    }
    // Without a unit no request is made, so no load notification follows and no retry is
    // scheduled.
    if (!interstitialAdUnit || interstitialAdUnit->empty()) {
        Log::Warning("No Interstitial Ad Unit entered. Interstitial ads will not launch.");
        return;
    }
    AdMediation::LoadInterstitial(*interstitialAdUnit);
}

// Does not check the spacing itself; callers consult ShouldShowInterstitialAd first if they want
// it kept. After a successful show, the finished event comes later from the hidden or
// failed-to-display handler.
void QuenfallAdvertisingManager::ShowInterstitialAd() {
    if (AdMediation::IsInterstitialReady(interstitialAdUnit.value_or(""))) {
        AdMediation::ShowInterstitial(*interstitialAdUnit);
        _shouldShowInterstitialAd = false;
        return;
    }
    // Raised even though nothing was shown, so a game flow that waits for the end of the ad can go
    // on.
    InterstitialAdFinished().Raise();
    Log::Error("The ad mediation service's interstitial ads are not ready yet");
}

void QuenfallAdvertisingManager::OnInterstitialLoadedEvent(const std::string&, const AdInfo&) {
    // A successful load ends the back-off, so the next failure waits 2 seconds again.
    interstitialAdsRetryAttempt = 0;
}

void QuenfallAdvertisingManager::OnInterstitialLoadFailedEvent(const std::string&, const ErrorInfo&) {
    // Counted before the delay is computed: the first failure gives attempt 1 and 2 seconds, the
    // third gives 8, and from the sixth on it stays at 64.
    interstitialAdsRetryAttempt++;
    Invoke("LoadInterstitial", BackOffDelay(interstitialAdsRetryAttempt));
}

void QuenfallAdvertisingManager::OnInterstitialDisplayedEvent(const std::string&, const AdInfo&) {}
void QuenfallAdvertisingManager::OnInterstitialClickedEvent(const std::string&, const AdInfo&) {}

void QuenfallAdvertisingManager::OnInterstitialAdFailedToDisplayEvent(const std::string&, const ErrorInfo& errorInfo,
                                                                      const AdInfo&) {
    Log::Error("Interstitial ad failed to display: " + errorInfo.AdLoadFailureInfo + " Error Code: " +
               ErrorCodeName(errorInfo.Code));
    // The spacing clock is not restarted, since no ad was seen; if the time is already up, the
    // next physics step sets the flag again.
    InterstitialAdFinished().Raise();
    LoadInterstitial();
}

void QuenfallAdvertisingManager::OnInterstitialHiddenEvent(const std::string&, const AdInfo&) {
    // Subscribers run first, before the clock restarts and the next ad is requested.
    InterstitialAdFinished().Raise();
    _shouldShowInterstitialAd = false;
    // The spacing is counted from the closing of the ad, so its viewing time does not use up part
    // of the wait.
    timeSinceLastInterstitialAd = 0;
    LoadInterstitial();
}

// ---- rewarded ads ----

void QuenfallAdvertisingManager::LoadRewardedAd() {
    if (RewardedVideoAdUnitAndroid) rewardedVideoAdUnit = RewardedVideoAdUnitAndroid;
    if (!rewardedVideoAdUnit || rewardedVideoAdUnit->empty()) {
        Log::Warning("No Rewarded Video Ad Unit entered. Rewarded Video ads will not launch.");
        return;
    }
    AdMediation::LoadRewardedAd(*rewardedVideoAdUnit);
    // Means that a load has been requested, not that an ad has arrived; IsRewardedVideoAdReady
    // also asks the service about the ad itself.
    rewardedAdsInitialized = true;
}

bool QuenfallAdvertisingManager::IsRewardedVideoAdReady() {
    return AdMediation::IsInitialized() && rewardedAdsInitialized &&
           AdMediation::IsRewardedAdReady(rewardedVideoAdUnit.value_or(""));
}

void QuenfallAdvertisingManager::ShowRewardedVideoAd(RewardedVideoAdType type) {
    // Unlike ShowInterstitialAd, this returns without raising an event, so callers should check
    // IsRewardedVideoAdReady first rather than wait for a finish.
    if (!AdMediation::IsRewardedAdReady(rewardedVideoAdUnit.value_or(""))) return;
    AdMediation::ShowRewardedAd(*rewardedVideoAdUnit);
    // The service's reward notification does not tell the game's purpose, so it is remembered here
    // until the reward arrives or ForgetPendingReward clears it.
    for (auto& [purpose, pending] : rewards) {
        if (purpose == type) pending = true;
    }
}

void QuenfallAdvertisingManager::OnRewardedAdLoadedEvent(const std::string&, const AdInfo&) {
    RewardedVideoLoaded().Raise();
    rewardedVideoAdsRetryAttempt = 0;
}

void QuenfallAdvertisingManager::OnRewardedAdLoadFailedEvent(const std::string&, const ErrorInfo&) {
    // Has its own counter, so failing rewarded loads do not lengthen the wait for interstitials,
    // nor the other way round.
    rewardedVideoAdsRetryAttempt++;
    Invoke("LoadRewardedAd", BackOffDelay(rewardedVideoAdsRetryAttempt));
}

void QuenfallAdvertisingManager::OnRewardedAdDisplayedEvent(const std::string&, const AdInfo&) {}
void QuenfallAdvertisingManager::OnRewardedAdClickedEvent(const std::string&, const AdInfo&) {}

void QuenfallAdvertisingManager::OnRewardedAdFailedToDisplayEvent(const std::string&, const ErrorInfo&, const AdInfo&) {
    // Only the end of the ad is reported; the pending flag stays as it is, and clearing it is left
    // to ForgetPendingReward.
    RewardedVideoAdFinished().Raise();
    LoadRewardedAd();
}

void QuenfallAdvertisingManager::OnRewardedAdHiddenEvent(const std::string&, const AdInfo&) {
    // Reports the closing whether or not a reward was earned; the reward travels through its own
    // event.
    RewardedVideoAdFinished().Raise();
    LoadRewardedAd();
}

void QuenfallAdvertisingManager::OnRewardedAdReceivedRewardEvent(const std::string&, const Reward&, const AdInfo&) {
    // The key reported when no purpose is pending. Otherwise the first pending entry replaces it:
    // with ShopCoins and Other both set, ShopCoins is reported and Other stays pending.
    RewardedVideoAdType key = RewardedVideoAdType::ExtraCoins;
    for (const auto& [purpose, pending] : rewards) {
        if (pending) {
            key = purpose;
            break;
        }
    }
    // Raising without subscribers would do nothing and leave no trace, so the check exists to log
    // the lost reward.
    if (RewardedVideoAdReward().HasSubscribers()) {
        RewardedVideoAdReward().Raise(key);
    } else {
        Log::Error("Rewarded video ad reward is not being granted to the player since no one is listening to the event");
    }
    // The flag is cleared even when nobody was listening, so an undelivered reward is not carried
    // over to a later ad.
    for (auto& [purpose, pending] : rewards) {
        if (purpose == key) pending = false;
    }
}

// ---- banner ----

void QuenfallAdvertisingManager::InitializeBannerAds() {
    if (BannerAdUnitAndroid) {
        bannerAdUnit = BannerAdUnitAndroid;
    } else {
        Log::Error("No Banner Ad Unit was entered for Android");
    }
    if (!bannerAdUnit || bannerAdUnit->empty()) {
        Log::Warning("Banner Ad Unit is empty, Banner ads will not display");
        return;
    }
    // The banner is created before it is coloured and shown, because both of those calls address
    // it by its unit id.
    AdMediation::CreateBanner(*bannerAdUnit, BannerPosition::BottomCenter);
    AdMediation::SetBannerBackgroundColor(*bannerAdUnit, Color::White());
    AdMediation::ShowBanner(*bannerAdUnit);
}

// Showing and hiding do not create a banner. With ShouldShowBannerAds off, InitializeBannerAds has
// to be called first.
void QuenfallAdvertisingManager::ShowBannerAd() { AdMediation::ShowBanner(bannerAdUnit.value_or("")); }
void QuenfallAdvertisingManager::HideBannerAd() { AdMediation::HideBanner(bannerAdUnit.value_or("")); }

// ---- attribution ----

void QuenfallAdvertisingManager::onConversionDataSuccess(const std::string& conversionData) {
    // The four conversion callbacks only pass their text on to the attribution log under a fixed
    // name; no game state depends on them.
    Attribution::Log("didReceiveConversionData", conversionData);
}
void QuenfallAdvertisingManager::onConversionDataFail(const std::string& error) {
    Attribution::Log("didReceiveConversionDataWithError", error);
}
void QuenfallAdvertisingManager::onAppOpenAttribution(const std::string& attributionData) {
    Attribution::Log("onAppOpenAttribution", attributionData);
}
void QuenfallAdvertisingManager::onAppOpenAttributionFailure(const std::string& error) {
    Attribution::Log("onAppOpenAttributionFailure", error);
}

// ---- revenue ----

void QuenfallAdvertisingManager::OnAdRevenuePaidEvent(const std::string& adUnitId, const AdInfo& adInfo) {
    SendILRDToQuenfallDB(adUnitId, adInfo);
}

// One impression-level revenue line for the publisher's database, kept in the data folder
// (ilrd.jsonl) until a transport exists. The ad unit id is account configuration and stays out.
void QuenfallAdvertisingManager::SendILRDToQuenfallDB(const std::string&, const AdInfo& adInfo) {
    // Read anew for each impression, so the country and consent state are those the service
    // reports at that moment.
    SdkConfiguration configuration = AdMediation::GetSdkConfiguration();
    nlohmann::json record = {
        {"time", Time::UnscaledTime()},
        {"applicationIdentifier", AppInfo::Identifier()},
        {"platform", AppInfo::PlatformName()},
        {"countryCode", configuration.countryCode},
        {"consentDialogState", ConsentDialogStateName(configuration.consentDialogState)},
        {"adFormat", adInfo.AdFormat},
        {"network", adInfo.NetworkName},
        {"placement", adInfo.Placement},
        {"revenue", adInfo.Revenue},
        {"revenuePrecision", adInfo.RevenuePrecision},
    };
    // The player's id goes with the revenue only where the player allowed advertising tracking.
    if (AdMediation::HasUserConsent()) record["playerId"] = PlayerID::ID();
    std::string error;
    // dump() without an indent writes the object on one line and escapes line breaks inside
    // strings, which keeps the file at one record per line. If the append fails, the error is
    // logged and the record is not tried again.
    if (!Files::Append(DataFolder::File("ilrd.jsonl"), record.dump() + "\n", &error)) {
        Log::Error("Ad revenue record: " + error);
    }
}

}  // namespace QuenfallSDK
