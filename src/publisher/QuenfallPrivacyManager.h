// Keeps the player's two privacy choices (advertising tracking, analytics tracking) in stored
// settings, decides when the ad service starts whether the consent screen must be shown, and
// passes consent on to the two services that honour it. It lives for the whole run.
#pragma once

#include "platform/ad_mediation.h"
#include "platform/scene_object.h"

namespace QuenfallSDK {

class QuenfallPrivacyManager : public Behaviour {
public:
    static constexpr const char* advertisingTrackingKey = "AdvertisingTracking";
    static constexpr const char* analyticsTrackingKey = "AnalyticsTracking";

    // None until one is created (and once it is gone).
    static QuenfallPrivacyManager* Instance();

    // Where the consent rules apply, no analytics event leaves before the player has answered the
    // consent form: until then every event waits in memory, at the start of every run, and the
    // answer sends them (consent) or drops them (refusal). Runs after an answer, and players the
    // rules do not cover, keep the services as they stand. Called once a run, before any scene
    // can send an event.
    static void HoldAnalyticsUntilAnswered();
    // Whether the player has answered: every answer sets the ad service's consent flag, kept
    // across runs, one way or the other. A form left half done is no answer.
    static bool IsAnswered();
    // The consent rules apply to this player and no answer was given yet.
    static bool IsAnswerOwed();

    // Read the stored choice (absent counts as allowed) into the flag and return it.
    bool GetAdvertisingTracking();
    bool GetAnalyticsTracking();
    // Store the choice at once; the services hear of it only through UpdateTracking.
    void SetAdvertisingTrackingOn(bool isOn);
    void SetAnalyticsTrackingOn(bool isOn);
    // Passes both flags as they stand to the services.
    void UpdateTracking();

    // Both consents as one answer, stored in one write.
    void GrantAllConsent();
    void GrantAdvertisingConsent();
    void RevokeAdvertisingConsent();
    void GrantAnalyticsConsent();
    void RevokeAnalyticsConsent();

    // Opens the data-settings panel, creating the consent screens if needed.
    void ShowPrivacySettings();
    // Kept as a no-op: the settings button opens the panel for every player, consent rules or not.
    void ShowPrivacySettingsIfGDPRApplicable() {}

    bool IsAnalyticsTrackingActive() const { return isAnalyticsTrackingActive; }
    bool IsAdvertisingTrackingActive() const { return isAdvertisingTrackingActive; }

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    void CheckConsent(const SdkConfiguration& configuration);

    bool isAnalyticsTrackingActive = true;
    bool isAdvertisingTrackingActive = true;
    int _initializedSubscription = 0;
};

}  // namespace QuenfallSDK
