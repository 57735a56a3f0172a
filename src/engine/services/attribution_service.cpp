/*
 * Answers the attribution calls from the "attribution" settings section: the static functions
 * forward to the engine's AttributionService, which records them and later tells the listener the
 * outcome the settings chose. Init has to come before Start, which otherwise logs an error and
 * posts nothing. Start puts the notification into a delivery queue that LateFrame empties, so the
 * listener is called on a later frame and not from inside Start.
 */
#include "engine/services/attribution_service.h"

#include "engine/engine.h"
#include "platform/log.h"

AttributionService::AttributionService() {
    services::SettingsSection s("attribution");
    devKey_ = s.String("devKey", "");
    appId_ = s.String("appID", "");
    // A delay outside 0 to 1e6 seconds is refused with an error line; the next settings layer is
    // then tried, and after that 1.0 holds.
    delay_ = s.Number("conversionDataDelay", 1.0, 0, 1e6);
    conversionData_ = s.Object("conversionData");
    conversionFails_ = s.Bool("conversionDataFails", false);
    // null (or absent) means the app was not opened from an attribution link.
    appOpen_ = nlohmann::json();
    // Object() gives {} for an absent or null field, so the size test keeps appOpen_ null in those
    // cases and Start's callback then skips the app-open notice.
    if (s.Object("appOpenAttribution").size() > 0) appOpen_ = s.Object("appOpenAttribution");
    appOpenFails_ = s.Bool("appOpenAttributionFails", false);
}

AttributionService& AttributionService::Get() { return Engine::Current().System<AttributionService>(); }

// Both deltas go unused because the queue compares against the engine's unscaled clock itself.
void AttributionService::LateFrame(float, float) { queue_.Deliver(); }

void AttributionService::Record(const std::string& call, nlohmann::json args) {
    services::WriteRecord(kRecordFile, call, std::move(args));
}

void AttributionService::Trace(const std::string& text) const {
    if (debug_) Log::Debug("Attribution: " + text);
}

void AttributionService::Init(const std::string& devKey, const std::string& appId, IConversionDataListener* listener) {
    Ref<IConversionDataListener> target(listener);
    // The record tells whether the keys were given and leaves their values out.
    Record("initSdk", {{"devKeySet", !devKey.empty()}, {"appIdSet", !appId.empty()}, {"listener", listener != nullptr}});
    if (listener && !target) {
        ::Log::Error("Attribution: the conversion-data listener is not an engine object; it will not be told");
    }
    if (devKey.empty()) ::Log::Error("Attribution: initialised without a developer key");
    initialized_ = true;
    listener_ = target;
    hasListener_ = static_cast<bool>(target);
    Trace("initialised");
}

void AttributionService::Start() {
    Record("startSdk", {{"alreadyStarted", started_}});
    if (!initialized_) {
        ::Log::Error("Attribution: started before it was initialised; nothing is measured");
        // started_ is still false here, so a later Start after Init works normally.
        return;
    }
    if (started_) return;
    started_ = true;
    Trace("started");
    if (!hasListener_) return;
    // The callback gets copies of the listener reference and the outcome, so another Init before
    // delivery does not change who is told or what.
    Ref<IConversionDataListener> target = listener_;
    std::string conversion = conversionData_.dump();
    bool conversionFails = conversionFails_;
    nlohmann::json appOpen = appOpen_;
    bool appOpenFails = appOpenFails_;
    // With a delay of 1.0 and Start at unscaled second 5.0, this runs in the first LateFrame at
    // about 6.0 or later.
    queue_.Post(delay_, [this, target, conversion, conversionFails, appOpen, appOpenFails] {
        IConversionDataListener* l = target.Get();
        if (!l) return;
        if (conversionFails) {
            Record("notify", {{"event", "onConversionDataFail"}});
            l->onConversionDataFail("Conversion data could not be fetched");
        } else {
            Record("notify", {{"event", "onConversionDataSuccess"}});
            l->onConversionDataSuccess(conversion);
        }
        // The first callback runs game code that may destroy the listener, so the reference is
        // asked again before l is used a second time.
        if (!target.Get()) return;
        if (appOpenFails) {
            Record("notify", {{"event", "onAppOpenAttributionFailure"}});
            l->onAppOpenAttributionFailure("App-open attribution could not be fetched");
        } else if (!appOpen.is_null()) {
            Record("notify", {{"event", "onAppOpenAttribution"}});
            l->onAppOpenAttribution(appOpen.dump());
        }
    });
}

std::string Attribution::ConfiguredDevKey() { return AttributionService::Get().ConfiguredDevKey(); }
std::string Attribution::ConfiguredAppId() { return AttributionService::Get().ConfiguredAppId(); }

void Attribution::SetCollectAndroidId(bool collect) {
    AttributionService::Get().Record("setCollectAndroidID", {{"collect", collect}});
}
void Attribution::SetCollectImei(bool collect) { AttributionService::Get().Record("setCollectIMEI", {{"collect", collect}}); }
void Attribution::SetIsDebug(bool debug) {
    auto& s = AttributionService::Get();
    s.Record("setIsDebug", {{"debug", debug}});
    s.SetDebug(debug);
}
void Attribution::InitSdk(const std::string& devKey, const std::string& appId, IConversionDataListener* listener) {
    AttributionService::Get().Init(devKey, appId, listener);
}
void Attribution::StartSdk() { AttributionService::Get().Start(); }
bool Attribution::IsStarted() { return AttributionService::Get().Started(); }
void Attribution::Log(const std::string& tag, const std::string& text) {
    AttributionService::Get().Record("log", {{"tag", tag}, {"text", text}});
    ::Log::Info(tag + ": " + text);
}
