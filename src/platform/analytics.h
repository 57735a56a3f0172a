// The analytics service with remote configuration, as the publisher layer uses it.
//
// Here it is a stand-in: every event it is asked to send becomes one JSON line (time, call,
// arguments) in analytics.jsonl in the data folder, so a person or a test sees what would have
// gone out. Its settings come from the "analytics" section of services.json (the game's assets,
// overridden field by field by services.json in the data folder):
//   gameKey, secretKey        account keys; never written anywhere, only whether they were set
//   remoteConfigsDelay        seconds (unscaled) from initialisation until remote configuration
//                             is ready; a negative value means it never becomes ready
//   remoteConfigs             object of key -> value served as remote configuration
//   trackingAuthorization     "authorized", "denied", "restricted" or "notDetermined": the
//                             answer to RequestTrackingAuthorization
// The event-submission switch is kept across runs in the data folder (services_consent.json,
// shared with the ad-mediation stand-in's consent flag). While it is off nothing is written but
// the switch calls themselves.
// Notifications come on the main thread, on a later frame than the call that caused them.
#pragma once

#include <functional>
#include <optional>
#include <string>

enum class ProgressionStatus { Undefined, Start, Complete, Fail };
const char* ProgressionStatusName(ProgressionStatus status);

enum class AdAction { Undefined, Clicked, Show, FailedShow, RewardReceived, Request, Loaded };
enum class AdType { Undefined, Video, RewardedVideo, Playable, Interstitial, OfferWall, Banner };
const char* AdActionName(AdAction action);
const char* AdTypeName(AdType type);

// The four answers of a tracking-authorisation request, in the order the service defines them.
class ITrackingAuthorizationListener {
public:
    virtual ~ITrackingAuthorizationListener() = default;
    virtual void OnTrackingNotDetermined() = 0;
    virtual void OnTrackingRestricted() = 0;
    virtual void OnTrackingDenied() = 0;
    virtual void OnTrackingAuthorized() = 0;
};

class Analytics {
public:
    // With the account keys of the settings file. A second initialisation changes nothing.
    static void Initialize();
    static void Initialize(const std::string& gameKey, const std::string& secretKey);
    static bool IsInitialized();

    // Up to three progression names; the score is left out when absent.
    static void AddProgressionEvent(ProgressionStatus status, const std::string& progression01,
                                    const std::string& progression02 = {}, const std::string& progression03 = {},
                                    std::optional<int> score = std::nullopt);
    static void AddProgressionEvent(ProgressionStatus status, const std::string& progression01, int score) {
        AddProgressionEvent(status, progression01, {}, {}, score);
    }
    static void AddDesignEvent(const std::string& eventId, std::optional<float> value = std::nullopt);
    static void AddBusinessEvent(const std::string& currency, int amount, const std::string& itemType,
                                 const std::string& itemId, const std::string& cartType);
    static void AddAdEvent(AdAction action, AdType type, const std::string& sdkName, const std::string& placement);

    // Off: events are no longer written. Kept across runs.
    static void SetEnabledEventSubmission(bool enabled);
    static bool IsEventSubmissionEnabled();
    // Until the player answers (the next SetEnabledEventSubmission), every event and call is kept
    // in memory instead of sent: on, they are sent after the switch in the order raised (each
    // line marked "held", with the time it was raised); off, they are dropped. Nothing is kept
    // on disk, so a run that ends before the answer sends nothing at all.
    static void HoldEventsUntilAnswered();

    // From now on every ad revenue report of the ad-mediation service is written as an
    // "adImpression" event. Subscribing twice changes nothing.
    static void SubscribeToAdImpressions();

    // ---- remote configuration ----
    static bool IsRemoteConfigsReady();
    // Raised once, when remote configuration first becomes ready.
    static int SubscribeRemoteConfigsReady(std::function<void()> listener);
    static void UnsubscribeRemoteConfigsReady(int id);
    // Raised every time remote configuration arrives or changes (the first arrival included).
    static int SubscribeRemoteConfigsUpdated(std::function<void()> listener);
    static void UnsubscribeRemoteConfigsUpdated(int id);
    // A missing key (or configuration not ready yet) gives the default; the string read's
    // default is none unless given.
    static std::optional<std::string> GetRemoteConfigsValueAsString(const std::string& key,
                                                                    std::optional<std::string> defaultValue = std::nullopt);
    static int GetRemoteConfigsValueAsInt(const std::string& key, int defaultValue);
    static float GetRemoteConfigsValueAsFloat(const std::string& key, float defaultValue);
    static bool GetRemoteConfigsValueAsBool(const std::string& key, bool defaultValue);
    // The whole configuration as one JSON object; "{}" while not ready.
    static std::string GetRemoteConfigsContentAsString();

    // Asks for tracking authorisation; the listener hears one answer on a later frame. The
    // listener must be an engine object (a component): one removed meanwhile hears nothing.
    static void RequestTrackingAuthorization(ITrackingAuthorizationListener* listener);
};
