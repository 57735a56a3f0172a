// The ad-mediation service: interstitial, rewarded and banner ads, the user's consent flag, and
// revenue reports, as the publisher layer uses them.
//
// Here it is a stand-in. It records every call as one JSON line (time, call, arguments) in
// ads.jsonl in the data folder; the SDK key, the user id and ad unit ids are never written (a
// unit shows as "unit-1", "unit-2"… in the order the run first used it). A shown ad is a
// full-screen overlay with a countdown and a close button; the mediation debugger lists the
// units and their states. Settings come from the "ads" section of services.json (the game's
// assets, overridden field by field by services.json in the data folder):
//   sdkKey, interstitialAdUnit, rewardedAdUnit, bannerAdUnit   the publisher's account values
//   initializeDelay, loadDelay   seconds (unscaled) before the initialised / loaded notification
//   consentDialogState           "applies" (the default), "doesNotApply" or "unknown"
//   fillRate                     chance in [0, 1] that a load fills, drawn from the engine's
//                                seeded random source; unitFillRates overrides it per unit id
//   displayFailRate              chance in [0, 1] that showing a loaded ad fails
//   adDuration                   seconds an ad runs before its countdown ends; a rewarded ad
//                                pays its reward then
//   autoClose                    "headless" (the default): once the countdown ends the ad
//                                closes by itself in headless runs, so tests and demos need no
//                                person; "always" or "never"
//   headlessOutcome              how a headless run goes through an ad, at once: "reward" (the
//                                default: watched to the end, a rewarded ad pays), "closedEarly"
//                                (closed before its reward), "noFill" (loads never fill),
//                                "displayFails" (showing fails); "countdown" sits through the
//                                countdown as the window does
//   bannerRefresh                seconds between the revenue reports of a shown banner
//   revenuePerImpression, network, countryCode   what the revenue and configuration records say
// The has-user-consent flag is kept across runs in the data folder (services_consent.json), as
// a real SDK keeps it on the device. A damaged file counts as no consent (and, for analytics, as
// submission off) until the game sets the flags again.
// Notifications come on the main thread, on a later frame than the call that caused them.
#pragma once

#include <string>

#include "platform/math.h"
#include "platform/service_event.h"

enum class ConsentDialogState { Unknown, Applies, DoesNotApply };
const char* ConsentDialogStateName(ConsentDialogState state);

// What the service knows once it is initialised.
struct SdkConfiguration {
    ConsentDialogState consentDialogState = ConsentDialogState::Unknown;
    std::string countryCode;
    bool isSuccessfullyInitialized = false;
};

enum class ErrorCode {
    Unspecified,
    NoFill,
    AdLoadFailed,
    AdDisplayFailed,
    NetworkError,
    NetworkTimeout,
    NoNetwork,
    FullscreenAdAlreadyShowing,
    FullscreenAdNotReady,
    SdkNotInitialized,
};
// The code's name as written in messages: "NoFill", "FullscreenAdNotReady"…
const char* ErrorCodeName(ErrorCode code);

struct ErrorInfo {
    ErrorCode Code = ErrorCode::Unspecified;
    std::string Message;
    std::string AdLoadFailureInfo;
};

struct AdInfo {
    std::string AdUnitIdentifier;
    std::string AdFormat;          // "INTER", "REWARDED", "BANNER", "MREC"
    std::string NetworkName;
    std::string NetworkPlacement;
    std::string Placement;
    double Revenue = 0;            // in dollars; -1 when unknown
    std::string RevenuePrecision;  // "exact", "estimated", "publisher_defined"
};

struct Reward {
    std::string Label;
    int Amount = 0;
};

enum class BannerPosition { TopLeft, TopCenter, TopRight, Centered, CenterLeft, CenterRight, BottomLeft, BottomCenter, BottomRight };

// The notifications, grouped by ad format. Each listener gets the ad unit id first.
struct FullscreenAdCallbacks {
    ServiceEvent<const std::string&, const AdInfo&> OnAdLoadedEvent;
    ServiceEvent<const std::string&, const ErrorInfo&> OnAdLoadFailedEvent;
    ServiceEvent<const std::string&, const AdInfo&> OnAdDisplayedEvent;
    ServiceEvent<const std::string&, const ErrorInfo&, const AdInfo&> OnAdDisplayFailedEvent;
    ServiceEvent<const std::string&, const AdInfo&> OnAdClickedEvent;
    ServiceEvent<const std::string&, const AdInfo&> OnAdHiddenEvent;
    ServiceEvent<const std::string&, const AdInfo&> OnAdRevenuePaidEvent;
};
struct RewardedAdCallbacks : FullscreenAdCallbacks {
    ServiceEvent<const std::string&, const Reward&, const AdInfo&> OnAdReceivedRewardEvent;
};
struct ViewAdCallbacks {
    ServiceEvent<const std::string&, const AdInfo&> OnAdLoadedEvent;
    ServiceEvent<const std::string&, const ErrorInfo&> OnAdLoadFailedEvent;
    ServiceEvent<const std::string&, const AdInfo&> OnAdClickedEvent;
    ServiceEvent<const std::string&, const AdInfo&> OnAdRevenuePaidEvent;
};
struct AdMediationCallbacks {
    ServiceEvent<const SdkConfiguration&> OnSdkInitializedEvent;
    FullscreenAdCallbacks Interstitial;
    RewardedAdCallbacks Rewarded;
    ViewAdCallbacks Banner;
    ViewAdCallbacks MRec;
};

class AdMediation {
public:
    // The notifications of the running engine's service.
    static AdMediationCallbacks& Callbacks();

    // The publisher's account values from the settings file.
    static std::string ConfiguredSdkKey();
    static std::string ConfiguredAdUnit(const std::string& format);  // "interstitial", "rewarded", "banner"

    static void SetSdkKey(const std::string& sdkKey);
    // The initialised notification follows after the configured delay. A second call is ignored.
    static void InitializeSdk();
    static bool IsInitialized();
    static SdkConfiguration GetSdkConfiguration();
    // Whether the consent rules apply to this user as the service knows it at start, before the
    // initialised notification brings the full configuration (the stand-in: its settings).
    static ConsentDialogState ConsentDialogStateAtStart();

    static void SetHasUserConsent(bool hasUserConsent);
    // False until consent was given, in this run or an earlier one.
    static bool HasUserConsent();
    static bool IsUserConsentSet();
    static void SetUserId(const std::string& userId);

    static void LoadInterstitial(const std::string& adUnitId);
    static bool IsInterstitialReady(const std::string& adUnitId);
    static void ShowInterstitial(const std::string& adUnitId, const std::string& placement = {});

    static void LoadRewardedAd(const std::string& adUnitId);
    static bool IsRewardedAdReady(const std::string& adUnitId);
    static void ShowRewardedAd(const std::string& adUnitId, const std::string& placement = {});

    // A banner loads when created and stays hidden until shown. An empty unit id is refused
    // with an error line.
    static void CreateBanner(const std::string& adUnitId, BannerPosition position);
    static void ShowBanner(const std::string& adUnitId);
    static void HideBanner(const std::string& adUnitId);
    static void SetBannerPosition(const std::string& adUnitId, BannerPosition position);
    static void SetBannerBackgroundColor(const std::string& adUnitId, Color color);
    static void DestroyBanner(const std::string& adUnitId);
    // Medium rectangles work like banners.
    static void CreateMRec(const std::string& adUnitId, BannerPosition position);
    static void ShowMRec(const std::string& adUnitId);
    static void HideMRec(const std::string& adUnitId);

    // An overlay listing every unit and its state; it closes with its own button.
    static void ShowMediationDebugger();
};
