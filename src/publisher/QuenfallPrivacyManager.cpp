/*
 * Turns the player's stored choices into consent calls on the ad and analytics services, and asks
 * for an answer when one is still owed. The setters change only a flag and its stored copy;
 * UpdateTracking later carries the flags to the services, while GrantAllConsent goes straight to
 * them and leaves the flags alone. The registered instance subscribes to the ad service's start
 * event, and that event leads through CheckConsent to the consent form.
 */
#include "publisher/QuenfallPrivacyManager.h"

#include "platform/analytics.h"
#include "platform/consent_answer.h"
#include "platform/log.h"
#include "platform/stored_settings.h"
#include "publisher/QuenfallPrivacyUIManager.h"
#include "toolkit/SingletonRule.h"

namespace QuenfallSDK {

namespace {
// A local static is built on first use, so callers don't depend on the order in which globals are
// set up. It is returned by reference so that ClaimSingleton works on the one shared slot.
Ref<QuenfallPrivacyManager>& Registered() {
    static Ref<QuenfallPrivacyManager> instance;
    return instance;
}
}  // namespace

QuenfallPrivacyManager* QuenfallPrivacyManager::Instance() { return Registered().Get(); }

void QuenfallPrivacyManager::OnCreate() { ClaimSingleton(Registered(), *this); }

// Each answer grants or revokes both consents, and the ad service keeps its flag across runs, so
// a flag that was never set means the player has not answered yet.
bool QuenfallPrivacyManager::IsAnswered() { return AdMediation::IsUserConsentSet(); }

bool QuenfallPrivacyManager::IsAnswerOwed() {
    return AdMediation::ConsentDialogStateAtStart() == ConsentDialogState::Applies && !IsAnswered();
}

// Needs no instance, since the test rests on the ad service's state alone.
void QuenfallPrivacyManager::HoldAnalyticsUntilAnswered() {
    if (IsAnswerOwed()) Analytics::HoldEventsUntilAnswered();
}

void QuenfallPrivacyManager::OnStart() {
    // An instance that is not the registered one stops here; a second subscription would run
    // CheckConsent twice for one event.
    if (Registered().Get() != this) return;
    GetAdvertisingTracking();
    GetAnalyticsTracking();
    _initializedSubscription = AdMediation::Callbacks().OnSdkInitializedEvent.Subscribe(
        [this](const SdkConfiguration& configuration) { CheckConsent(configuration); });
    // A scene load that removed the owner would end the subscription through OnDestroy.
    KeepAcrossLoads(&Owner());
}

void QuenfallPrivacyManager::OnDestroy() {
    // The callback captures this, so it must not outlive the object. Zero means never subscribed,
    // as with an instance that left OnStart early.
    if (_initializedSubscription) AdMediation::Callbacks().OnSdkInitializedEvent.Unsubscribe(_initializedSubscription);
    _initializedSubscription = 0;
}

bool QuenfallPrivacyManager::GetAdvertisingTracking() {
    // An absent key reads as 1, so a new player starts with true; a stored 0 gives false.
    isAdvertisingTrackingActive = StoredSettings::GetInt(advertisingTrackingKey, 1) == 1;
    return isAdvertisingTrackingActive;
}

bool QuenfallPrivacyManager::GetAnalyticsTracking() {
    isAnalyticsTrackingActive = StoredSettings::GetInt(analyticsTrackingKey, 1) == 1;
    return isAnalyticsTrackingActive;
}

void QuenfallPrivacyManager::SetAdvertisingTrackingOn(bool isOn) {
    isAdvertisingTrackingActive = isOn;
    StoredSettings::SetInt(advertisingTrackingKey, isOn ? 1 : 0);
}

void QuenfallPrivacyManager::SetAnalyticsTrackingOn(bool isOn) {
    isAnalyticsTrackingActive = isOn;
    StoredSettings::SetInt(analyticsTrackingKey, isOn ? 1 : 0);
}

// Reads the flags in memory, not the stored values, so a caller that needs the stored choice must
// call both getters first.
void QuenfallPrivacyManager::UpdateTracking() {
    ConsentAnswer answer;
    if (isAdvertisingTrackingActive) {
        Log::Info("GRANTING ADVERTISING CONSENT");
        GrantAdvertisingConsent();
    } else {
        Log::Info("REVOKING ADVERTISING CONSENT");
        RevokeAdvertisingConsent();
    }
    if (isAnalyticsTrackingActive) {
        Log::Info("GRANTING ANALYTICS CONSENT");
        GrantAnalyticsConsent();
    } else {
        Log::Info("REVOKING ANALYTICS CONSENT");
        RevokeAnalyticsConsent();
    }
}

void QuenfallPrivacyManager::GrantAllConsent() {
    // Stays in scope across both grants, which makes them one answer.
    ConsentAnswer answer;
    GrantAdvertisingConsent();
    GrantAnalyticsConsent();
}

void QuenfallPrivacyManager::GrantAdvertisingConsent() {
    Log::Info("GRANTING ADVERTISING CONSENT");
    AdMediation::SetHasUserConsent(true);
}

void QuenfallPrivacyManager::RevokeAdvertisingConsent() {
    Log::Info("REVOKING ADVERTISING CONSENT");
    AdMediation::SetHasUserConsent(false);
}

void QuenfallPrivacyManager::GrantAnalyticsConsent() {
    Log::Info("GRANTING ANALYTICS CONSENT");
    Analytics::SetEnabledEventSubmission(true);
}

void QuenfallPrivacyManager::RevokeAnalyticsConsent() {
    Log::Info("REVOKING ANALYTICS CONSENT");
    Analytics::SetEnabledEventSubmission(false);
}

void QuenfallPrivacyManager::ShowPrivacySettings() {
    QuenfallPrivacyUIManager* ui = QuenfallPrivacyUIManager::Instance();
    if (!ui) {
        Log::Error("The privacy settings cannot be shown: the privacy screens could not be created");
        return;
    }
    ui->ShowPrivacySettings();
}

void QuenfallPrivacyManager::CheckConsent(const SdkConfiguration& configuration) {
    if (configuration.consentDialogState != ConsentDialogState::Applies) return;
    // Only a granted consent ends the check here; a refusal goes on to the next test.
    if (AdMediation::HasUserConsent()) return;
    // A stored refusal counts once it was part of an answer: advertising switched off in the
    // settings and the form left before DONE is asked again.
    if (StoredSettings::GetInt(advertisingTrackingKey, 1) == 0 && IsAnswered()) return;
    // Reached with stored 0 and no answer, but not with stored 0 and an answer.
    QuenfallPrivacyUIManager* ui = QuenfallPrivacyUIManager::Instance();
    if (!ui) {
        Log::Error("The consent form cannot be shown: the privacy screens could not be created");
        return;
    }
    ui->ShowConsent();
}

}  // namespace QuenfallSDK
