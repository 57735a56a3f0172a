// Drives the privacy screens: the first-run consent form, the data-settings panel with its two
// toggles, and the panel shown when the player leaves the settings with some tracking refused.
// Every button and toggle becomes a call on the privacy manager; the choices are kept there.
#pragma once

#include "platform/canvas.h"
#include "platform/scene_object.h"

namespace QuenfallSDK {

class QuenfallPrivacyUIManager : public Behaviour {
public:
    static constexpr const char* TemplatePath = "Prefabs/Quenfall Privacy UI";

    // The screens, made from their template when none exists. None when the template is
    // missing; the caller then tells the log.
    static QuenfallPrivacyUIManager* Instance();

    void ShowConsent();
    void ShowPrivacySettings();
    // Bound to the buttons of the screens.
    void AcceptInitialConsent();
    void OnOpenSettings();
    void OnCloseSettings();
    void OnAcceptTracking();
    void OnSetFinalSettings();

    // Set by the template.
    Ref<SceneObject> BG;
    Ref<SceneObject> ConsentForm;
    Ref<SceneObject> ManageDataSettings;
    Ref<SceneObject> FixSettings;
    Ref<Toggle> analyticsToggle;
    Ref<Toggle> advertisingToggle;

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    void TurnOffPrivacyUI();
    void SetAdvertisingTrackingSettings();
    void SetAnalyticsTrackingSettings();
    void AnalyticsToggleValueChanged();
    void AdvertisingToggleValueChanged();
    static void SetActive(const Ref<SceneObject>& panel, bool active);
};

}  // namespace QuenfallSDK
