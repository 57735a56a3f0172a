#include "content/publisher_services.h"

#include "platform/ad_mediation.h"
#include "platform/attribution.h"
#include "platform/scene_object.h"
#include "platform/scenes.h"
#include "publisher/QuenfallAdvertisingManager.h"
#include "publisher/QuenfallAnalyticsManager.h"
#include "publisher/QuenfallPrivacyManager.h"

namespace {
using namespace QuenfallSDK;

// Settings empty in the file count as never entered, so the manager says so in the log.
std::optional<std::string> Unit(const std::string& format) {
    std::string id = AdMediation::ConfiguredAdUnit(format);
    if (id.empty()) return std::nullopt;
    return id;
}

void AddManagers(Scene& scene) {
    // The privacy manager first: it must be listening before the ad service says it is initialised.
    if (!QuenfallPrivacyManager::Instance()) {
        scene.CreateObject("QuenfallPrivacyManager")->AddComponent<QuenfallPrivacyManager>();
    }
    if (!QuenfallAdvertisingManager::Instance()) {
        auto* ads = scene.CreateObject("QuenfallAdvertisingManager")->AddComponent<QuenfallAdvertisingManager>();
        ads->InterstitialAdUnitAndroid = Unit("interstitial");
        ads->RewardedVideoAdUnitAndroid = Unit("rewarded");
        ads->BannerAdUnitAndroid = Unit("banner");
        ads->devKey = Attribution::ConfiguredDevKey();
        ads->appID = Attribution::ConfiguredAppId();
        ads->getConversionData = true;
    }
    bool hasAnalytics = false;
    for (SceneObject* root : scene.RootObjects()) {
        if (root->GetComponentInChildren<QuenfallAnalyticsManager>(true)) hasAnalytics = true;
    }
    if (!hasAnalytics) scene.CreateObject("QuenfallAnalyticsManager")->AddComponent<QuenfallAnalyticsManager>();
}
}  // namespace

void StartPublisherServices() {
    // Before the first scene: the main scene reports its first level while it is being built.
    QuenfallPrivacyManager::HoldAnalyticsUntilAnswered();
    Scenes::SubscribeLoaded([](Scene& scene, LoadSceneMode mode) {
        if (mode == LoadSceneMode::Single) AddManagers(scene);
    });
}
