// The single owner of advertising and install attribution: starts the ad-mediation service, keeps
// one interstitial and one rewarded ad loaded (retrying with exponential back-off), shows the
// banner, remembers for which purpose each rewarded ad was shown, and reports outcomes through
// four class-wide events. It lives for the whole run.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ad_mediation.h"
#include "platform/attribution.h"
#include "platform/scene_object.h"
#include "publisher/AtomicEvent.h"
#include "publisher/RewardedVideoAdType.h"

namespace QuenfallSDK {

class QuenfallAdvertisingManager : public Behaviour, public IConversionDataListener {
public:
    using InterstitialEventFinishedDelegate = std::function<void()>;
    using RewardedVideoEventFinishedDelegate = std::function<void()>;
    using RewardVideoAdEventRewardDelegate = std::function<void(RewardedVideoAdType type)>;
    using RewardedVideoEventLoadedDelegate = std::function<void()>;

    static constexpr const char* MinTimeBetweenInterstitialAdsABTestKey = "minAdsTime";
    static constexpr const char* BannerAdsABTestKey = "Banner_Ads";

    // None until the first manager is created (and once it is gone).
    static QuenfallAdvertisingManager* Instance();

    // An interstitial is over: closed, failed to display, or none was ready.
    static int SubscribeInterstitialAdFinished(InterstitialEventFinishedDelegate handler);
    static void UnsubscribeInterstitialAdFinished(int id);
    // A rewarded ad is over: closed or failed to display.
    static int SubscribeRewardedVideoAdFinished(RewardedVideoEventFinishedDelegate handler);
    static void UnsubscribeRewardedVideoAdFinished(int id);
    // The player earned the reward of a rewarded ad shown for that purpose.
    static int SubscribeRewardedVideoAdReward(RewardVideoAdEventRewardDelegate handler);
    static void UnsubscribeRewardedVideoAdReward(int id);
    // A rewarded ad finished loading.
    static int SubscribeRewardedVideoLoaded(RewardedVideoEventLoadedDelegate handler);
    static void UnsubscribeRewardedVideoLoaded(int id);

    void ShowInterstitialAd();
    bool IsRewardedVideoAdReady();
    void ShowRewardedVideoAd(RewardedVideoAdType type);
    void ShowRewardedVideoAd() { ShowRewardedVideoAd(RewardedVideoAdType::Other); }
    void InitializeRewardedAds();
    void InitializeBannerAds();
    void ShowBannerAd();
    void HideBannerAd();

    // The attribution service's conversion-data listener.
    void onConversionDataSuccess(const std::string& conversionData) override;
    void onConversionDataFail(const std::string& error) override;
    void onAppOpenAttribution(const std::string& attributionData) override;
    void onAppOpenAttributionFailure(const std::string& error) override;

    // ---- settings, set in the scene; none is a unit that was never entered ----
    std::optional<std::string> RewardedVideoAdUnitAndroid;
    std::optional<std::string> InterstitialAdUnitAndroid;
    std::optional<std::string> BannerAdUnitAndroid;
    std::optional<std::string> AdMobAndroidAppID;
    std::optional<std::string> RewardedVideoAdUnitIOS;
    std::optional<std::string> InterstitialAdUnitIOS;
    std::optional<std::string> BannerAdUnitIOS;
    std::optional<std::string> AdMobIosAppID;
    bool ShouldShowBannerAds = true;
    bool ShouldShowDebugger = false;
    std::string devKey;
    std::string appID;
    bool isDebug = false;
    bool getConversionData = false;

    // ---- the manager's own state, readable for tests and tools ----
    const std::optional<std::string>& InterstitialAdUnit() const { return interstitialAdUnit; }
    const std::optional<std::string>& RewardedVideoAdUnit() const { return rewardedVideoAdUnit; }
    const std::optional<std::string>& BannerAdUnit() const { return bannerAdUnit; }
    int InterstitialAdsRetryAttempt() const { return interstitialAdsRetryAttempt; }
    int RewardedVideoAdsRetryAttempt() const { return rewardedVideoAdsRetryAttempt; }
    bool RewardedAdsInitialized() const { return rewardedAdsInitialized; }
    // The reward table in its search order: a true flag is a purpose whose reward is pending.
    const std::vector<std::pair<RewardedVideoAdType, bool>>& Rewards() const { return rewards; }

    // The spacing rule's pieces, which the game's breaks between levels consult.
    static float TimeSinceLastInterstitialAd() { return timeSinceLastInterstitialAd; }
    static float MinTimeBetweenInterstitialAds() { return minTimeBetweenInterstitialAds; }
    static void SetMinTimeBetweenInterstitialAds(float seconds) { minTimeBetweenInterstitialAds = seconds; }
    // The spacing starts again now, as after any full-screen ad; the flag says so at once.
    static void ResetInterstitialSpacing();
    // The spacing since the last interstitial has passed (as of the last physics step).
    bool ShouldShowInterstitialAd() const { return _shouldShowInterstitialAd; }
    // A purpose whose ad ended without its reward waits for none: a later reward is not
    // reported for it.
    void ForgetPendingReward(RewardedVideoAdType type);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnPhysicsStep() override;
    void OnDestroy() override;

private:
    void OnSdkInitialized(const SdkConfiguration& configuration);
    void LoadInterstitial();
    void LoadRewardedAd();
    void OnInterstitialLoadedEvent(const std::string& adUnitId, const AdInfo& adInfo);
    void OnInterstitialLoadFailedEvent(const std::string& adUnitId, const ErrorInfo& errorInfo);
    void OnInterstitialDisplayedEvent(const std::string& adUnitId, const AdInfo& adInfo);
    void OnInterstitialAdFailedToDisplayEvent(const std::string& adUnitId, const ErrorInfo& errorInfo, const AdInfo& adInfo);
    void OnInterstitialClickedEvent(const std::string& adUnitId, const AdInfo& adInfo);
    void OnInterstitialHiddenEvent(const std::string& adUnitId, const AdInfo& adInfo);
    void OnRewardedAdLoadedEvent(const std::string& adUnitId, const AdInfo& adInfo);
    void OnRewardedAdLoadFailedEvent(const std::string& adUnitId, const ErrorInfo& errorInfo);
    void OnRewardedAdDisplayedEvent(const std::string& adUnitId, const AdInfo& adInfo);
    void OnRewardedAdFailedToDisplayEvent(const std::string& adUnitId, const ErrorInfo& errorInfo, const AdInfo& adInfo);
    void OnRewardedAdClickedEvent(const std::string& adUnitId, const AdInfo& adInfo);
    void OnRewardedAdHiddenEvent(const std::string& adUnitId, const AdInfo& adInfo);
    void OnRewardedAdReceivedRewardEvent(const std::string& adUnitId, const Reward& reward, const AdInfo& adInfo);
    void OnAdRevenuePaidEvent(const std::string& adUnitId, const AdInfo& adInfo);
    void SendILRDToQuenfallDB(const std::string& adUnitId, const AdInfo& adInfo);
    void Unsubscribe();

    std::optional<std::string> interstitialAdUnit;
    std::optional<std::string> rewardedVideoAdUnit;
    std::optional<std::string> bannerAdUnit;
    std::vector<std::pair<RewardedVideoAdType, bool>> rewards;
    int interstitialAdsRetryAttempt = 0;
    int rewardedVideoAdsRetryAttempt = 0;
    bool rewardedAdsInitialized = false;
    bool _shouldShowInterstitialAd = false;
    static float timeSinceLastInterstitialAd;
    static float minTimeBetweenInterstitialAds;

    // Which notification each subscription id belongs to, so the manager can leave them all.
    int _initializedSubscription = 0;
    std::vector<std::pair<ServiceEvent<const std::string&, const AdInfo&>*, int>> _adInfoSubscriptions;
    std::vector<std::pair<ServiceEvent<const std::string&, const ErrorInfo&>*, int>> _errorSubscriptions;
    std::vector<std::pair<ServiceEvent<const std::string&, const ErrorInfo&, const AdInfo&>*, int>> _displayFailSubscriptions;
    int _rewardSubscription = 0;
};

}  // namespace QuenfallSDK
