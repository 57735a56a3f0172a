#include "publisher/QuenfallPrivacyUIManager.h"

#include "platform/log.h"
#include "platform/templates.h"
#include "publisher/QuenfallPrivacyManager.h"
#include "toolkit/SingletonRule.h"

namespace QuenfallSDK {

namespace {
Ref<QuenfallPrivacyUIManager>& Registered() {
    static Ref<QuenfallPrivacyUIManager> instance;
    return instance;
}

// The screens are useless without the privacy manager; a missing one is a scene set-up error
// worth one clear line rather than a crash.
QuenfallPrivacyManager* Privacy() {
    QuenfallPrivacyManager* manager = QuenfallPrivacyManager::Instance();
    if (!manager) Log::Error("Privacy screens: there is no privacy manager; the choice is not passed on");
    return manager;
}
}  // namespace

QuenfallPrivacyUIManager* QuenfallPrivacyUIManager::Instance() {
    // Screens whose owner is about to be removed are passed over, as they would soon vanish; the
    // search below applies the same test.
    if (QuenfallPrivacyUIManager* ui = Registered().Get(); ui && !ui->Owner().IsPendingRemoval()) return ui;
    if (auto* found = SceneObject::FindFirstObjectOfType<QuenfallPrivacyUIManager>(); found && !found->Owner().IsPendingRemoval()) {
        Registered().Reset(found);
        return found;
    }
    Template screens = Resources::Load(TemplatePath);
    if (!screens) return nullptr;
    Instantiate(screens);
    // The new screens are reached through Registered(), so their OnCreate must have claimed it by
    // the time Instantiate returns.
    return Registered().Get();
}

void QuenfallPrivacyUIManager::OnCreate() { ClaimSingleton(Registered(), *this, true); }

void QuenfallPrivacyUIManager::OnStart() {
    // The toggles are set before the listeners are attached, so loading the stored state does not
    // run the change handlers and write it back.
    SetAdvertisingTrackingSettings();
    SetAnalyticsTrackingSettings();
    if (analyticsToggle) analyticsToggle->OnValueChanged().AddListener(this, [this](bool) { AnalyticsToggleValueChanged(); });
    if (advertisingToggle) {
        advertisingToggle->OnValueChanged().AddListener(this, [this](bool) { AdvertisingToggleValueChanged(); });
    }
}

void QuenfallPrivacyUIManager::SetActive(const Ref<SceneObject>& panel, bool active) {
    if (panel) panel->SetActive(active);
}

void QuenfallPrivacyUIManager::TurnOffPrivacyUI() {
    SetActive(BG, false);
    SetActive(ConsentForm, false);
    SetActive(ManageDataSettings, false);
    SetActive(FixSettings, false);
}

void QuenfallPrivacyUIManager::ShowConsent() {
    Log::Warning("SHOWING CONSENT PROMPT");
    SetActive(BG, true);
    SetActive(ConsentForm, true);
}

void QuenfallPrivacyUIManager::ShowPrivacySettings() {
    // Before the first answer nothing is chosen, so nothing shows ticked: both switches off, and
    // stored so, so DONE with them untouched refuses both.
    if (auto* privacy = QuenfallPrivacyManager::Instance(); privacy && QuenfallPrivacyManager::IsAnswerOwed()) {
        privacy->SetAdvertisingTrackingOn(false);
        privacy->SetAnalyticsTrackingOn(false);
        SetAdvertisingTrackingSettings();
        SetAnalyticsTrackingSettings();
    }
    TurnOffPrivacyUI();
    SetActive(BG, true);
    SetActive(ManageDataSettings, true);
}

void QuenfallPrivacyUIManager::AcceptInitialConsent() {
    TurnOffPrivacyUI();
    if (auto* privacy = Privacy()) {
        // Accepting all is a choice: the settings show it as such from now on.
        privacy->SetAdvertisingTrackingOn(true);
        privacy->SetAnalyticsTrackingOn(true);
        privacy->GrantAllConsent();
    }
}

void QuenfallPrivacyUIManager::OnOpenSettings() { ShowPrivacySettings(); }

void QuenfallPrivacyUIManager::OnCloseSettings() {
    TurnOffPrivacyUI();
    auto* privacy = Privacy();
    if (!privacy) return;
    if (privacy->GetAnalyticsTracking() && privacy->GetAdvertisingTracking()) {
        privacy->GrantAllConsent();
    } else {
        // DONE is the answer: the refusal holds from here, whether or not the player then allows
        // all on the panel that follows or leaves it.
        privacy->GetAdvertisingTracking();
        privacy->UpdateTracking();
        SetActive(BG, true);
        SetActive(FixSettings, true);
    }
}

void QuenfallPrivacyUIManager::OnAcceptTracking() {
    if (auto* privacy = Privacy()) {
        privacy->GrantAllConsent();
    }
    TurnOffPrivacyUI();
}

void QuenfallPrivacyUIManager::OnSetFinalSettings() {
    TurnOffPrivacyUI();
    if (auto* privacy = Privacy()) privacy->UpdateTracking();
}

void QuenfallPrivacyUIManager::SetAdvertisingTrackingSettings() {
    auto* privacy = Privacy();
    if (advertisingToggle && privacy) advertisingToggle->SetIsOn(privacy->GetAdvertisingTracking());
}

void QuenfallPrivacyUIManager::SetAnalyticsTrackingSettings() {
    auto* privacy = Privacy();
    if (analyticsToggle && privacy) analyticsToggle->SetIsOn(privacy->GetAnalyticsTracking());
}

// Reads the toggle itself, since the listener drops the bool it is given; the services are not
// told at this point.
void QuenfallPrivacyUIManager::AnalyticsToggleValueChanged() {
    if (auto* privacy = Privacy(); privacy && analyticsToggle) privacy->SetAnalyticsTrackingOn(analyticsToggle->IsOn());
}

void QuenfallPrivacyUIManager::AdvertisingToggleValueChanged() {
    if (auto* privacy = Privacy(); privacy && advertisingToggle) {
        privacy->SetAdvertisingTrackingOn(advertisingToggle->IsOn());
    }
}

}  // namespace QuenfallSDK
