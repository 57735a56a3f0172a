/*
 * Records the game's analytics calls as JSON lines and plays the service's replies back to it on
 * later frames. The static Analytics functions shape the arguments and pass them to the engine's
 * one AnalyticsService. Events go through Event and then Record, which drops, holds or writes a
 * line depending on the stored consent and on holding_; SetSubmission ends the holding. Remote
 * values and the tracking answer come from the settings, wait in queue_ and are handed out by
 * LateFrame. Ad impressions take the same road as events, fed by the mediation service's revenue
 * callbacks.
 */
#include "engine/services/analytics_service.h"

#include <charconv>
#include <cstdlib>

#include "engine/engine.h"
#include "engine/services/ad_mediation_service.h"
#include "platform/log.h"
#include "platform/text.h"

namespace {
// These three tables are indexed by the enums' numeric values, so their order must follow the
// declarations. The words end up in the records, so changing one changes what readers of the file
// find.
const char* const kProgressionNames[] = {"Undefined", "Start", "Complete", "Fail"};
const char* const kAdActionNames[] = {"Undefined", "Clicked", "Show", "FailedShow", "RewardReceived", "Request", "Loaded"};
const char* const kAdTypeNames[] = {"Undefined", "Video", "RewardedVideo", "Playable", "Interstitial", "OfferWall", "Banner"};

// Remote values are served as text, the way the service sends them.
std::string AsText(const nlohmann::json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }
}  // namespace

const char* ProgressionStatusName(ProgressionStatus status) { return kProgressionNames[static_cast<int>(status)]; }
const char* AdActionName(AdAction action) { return kAdActionNames[static_cast<int>(action)]; }
const char* AdTypeName(AdType type) { return kAdTypeNames[static_cast<int>(type)]; }

AnalyticsService::AnalyticsService() {
    // Loaded before anything else because Event and Record ask these flags about every line.
    services::ConsentFlags::Reload();
    services::SettingsSection settings("analytics");
    gameKey_ = settings.String("gameKey", "");
    secretKey_ = settings.String("secretKey", "");
    // A negative delay is allowed and means the remote values never arrive by themselves; see
    // Initialize.
    remoteDelay_ = settings.Number("remoteConfigsDelay", 1.0, -1.0, 1e6);
    configuredRemote_ = settings.Object("remoteConfigs");
    trackingAnswer_ = settings.Choice("trackingAuthorization", {"authorized", "denied", "restricted", "notDetermined"},
                                      "authorized");
}

AnalyticsService& AnalyticsService::Get() { return Engine::Current().System<AnalyticsService>(); }

// The one place where queued replies run. The frame times are not used, as Deliver takes none.
void AnalyticsService::LateFrame(float, float) { queue_.Deliver(); }

// A null pointer keeps the key from the settings; a given string replaces it, even an empty one. A
// repeated call still takes over the keys and leaves a record, but does not schedule the remote
// values again.
void AnalyticsService::Initialize(const std::string* gameKey, const std::string* secretKey) {
    if (gameKey) gameKey_ = *gameKey;
    if (secretKey) secretKey_ = *secretKey;
    // Notes whether the keys are set and not the keys themselves. It comes before the early return
    // so that repeated calls can be seen in the file.
    Record("initialize", {{"gameKeySet", !gameKey_.empty()},
                          {"secretKeySet", !secretKey_.empty()},
                          {"alreadyInitialized", initialized_}});
    if (initialized_) return;
    initialized_ = true;
    if (gameKey_.empty() || secretKey_.empty()) {
        Log::Warning("Analytics: no game key or secret key is set; events are recorded all the same");
    }
    if (remoteDelay_ >= 0) {
        // The delivery carries its own copy of the values, taken at this moment.
        nlohmann::json values = configuredRemote_;
        queue_.Post(remoteDelay_, [this, values] { ArriveRemoteConfigs(values); });
    }
}

// The refusal is checked before the holding, so with submission off nothing is collected for
// later. The switch call passes both checks, which lets SetSubmission record the answer while
// holding_ is still set.
void AnalyticsService::Record(const std::string& call, nlohmann::json args) {
    const bool theSwitch = call == "setEnabledEventSubmission";
    // With submission off the player has said no: only the switch itself still leaves a trace.
    if (!services::ConsentFlags::AnalyticsSubmission() && !theSwitch) return;
    // Not yet answered: nothing leaves, and nothing waits on the disk either.
    if (holding_ && !theSwitch) {
        // The line is made now and not when it is released, so it keeps the stamp of the moment it
        // was raised.
        held_.push_back(services::RecordLine(call, std::move(args)));
        return;
    }
    services::WriteRecord(kRecordFile, call, std::move(args));
}

// Unlike a plain Record, an event raised before Initialize is marked as such; it is not rejected.
void AnalyticsService::Event(const std::string& call, nlohmann::json args) {
    if (!services::ConsentFlags::AnalyticsSubmission()) return;
    if (!initialized_) args["beforeInitialize"] = true;
    Record(call, std::move(args));
}

// After holding began and two events were raised, an answer of true writes the switch line and
// then both events with "held" set; an answer of false writes the switch line alone.
void AnalyticsService::SetSubmission(bool enabled) {
    services::ConsentFlags::SetAnalyticsSubmission(enabled);
    Record("setEnabledEventSubmission", {{"enabled", enabled}});
    // The answer: what waited goes after it, as raised and stamped when raised, or nowhere.
    holding_ = false;
    std::vector<nlohmann::json> waited;
    // Emptied before the refusal returns, so that refused lines are gone for good and cannot come
    // out with a later yes.
    waited.swap(held_);
    if (!enabled) return;
    for (nlohmann::json& line : waited) {
        line["held"] = true;
        // The held lines are already complete, so they are appended as they are; WriteRecord would
        // build a new line around them.
        services::AppendRecord(kRecordFile, line);
    }
}

// Merges: keys that arrive overwrite, the others stay. With two keys stored, a push of one known
// and one new key leaves three. Values are stored as text, so the number 3 becomes "3" and the
// getters parse it back.
void AnalyticsService::ArriveRemoteConfigs(const nlohmann::json& values) {
    for (auto it = values.begin(); it != values.end(); ++it) remoteConfigs_[it.key()] = AsText(it.value());
    // Read before the flag is set, so that "ready" is raised on the first arrival and not again.
    // The flag in turn is set before the events, so a listener that asks already gets true.
    bool first = !remoteReady_;
    remoteReady_ = true;
    Record("remoteConfigsUpdated", {{"keys", static_cast<int>(remoteConfigs_.size())}});
    if (first) readyEvent_.Raise();
    updatedEvent_.Raise();
}

// Does not depend on Initialize: a push that comes first raises "ready" itself, and the configured
// values then merge over it when they arrive.
void AnalyticsService::PushRemoteConfigs(const nlohmann::json& values) {
    queue_.Post(0, [this, values] { ArriveRemoteConfigs(values); });
}

// A null listener is allowed: the request is recorded and nobody is told. A pointer that is not
// null but gives an empty Ref is not an engine object, so its lifetime could not be followed until
// the delivery.
void AnalyticsService::RequestTrackingAuthorization(ITrackingAuthorizationListener* listener) {
    Record("requestTrackingAuthorization", {{"answer", trackingAnswer_}});
    Ref<ITrackingAuthorizationListener> target(listener);
    if (listener && !target) {
        Log::Error("Analytics: the tracking-authorisation listener is not an engine object; it will not be told");
        return;
    }
    std::string answer = trackingAnswer_;
    // The Ref is captured instead of the raw pointer, so a listener destroyed before the delivery
    // is skipped.
    queue_.Post(0, [target, answer] {
        ITrackingAuthorizationListener* l = target.Get();
        if (!l) return;
        if (answer == "notDetermined") l->OnTrackingNotDetermined();
        else if (answer == "restricted") l->OnTrackingRestricted();
        else if (answer == "denied") l->OnTrackingDenied();
        else l->OnTrackingAuthorized();
    });
}

// ---- the platform API ----

void Analytics::Initialize() { AnalyticsService::Get().Initialize(nullptr, nullptr); }

void Analytics::Initialize(const std::string& gameKey, const std::string& secretKey) {
    AnalyticsService::Get().Initialize(&gameKey, &secretKey);
}

bool Analytics::IsInitialized() { return AnalyticsService::Get().IsInitialized(); }

// The empty parts and a missing score are left out of the line. A score of 0 is a real value and
// is written, because the test asks whether the optional is set.
void Analytics::AddProgressionEvent(ProgressionStatus status, const std::string& progression01,
                                    const std::string& progression02, const std::string& progression03,
                                    std::optional<int> score) {
    nlohmann::json args = {{"status", ProgressionStatusName(status)}, {"progression01", progression01}};
    if (!progression02.empty()) args["progression02"] = progression02;
    if (!progression03.empty()) args["progression03"] = progression03;
    if (score) args["score"] = *score;
    AnalyticsService::Get().Event("progressionEvent", std::move(args));
}

void Analytics::AddDesignEvent(const std::string& eventId, std::optional<float> value) {
    nlohmann::json args = {{"eventId", eventId}};
    if (value) args["value"] = *value;
    AnalyticsService::Get().Event("designEvent", std::move(args));
}

// All five fields are written even when empty, unlike the optional parts of a progression event.
void Analytics::AddBusinessEvent(const std::string& currency, int amount, const std::string& itemType,
                                 const std::string& itemId, const std::string& cartType) {
    AnalyticsService::Get().Event("businessEvent", {{"currency", currency},
                                                    {"amount", amount},
                                                    {"itemType", itemType},
                                                    {"itemId", itemId},
                                                    {"cartType", cartType}});
}

void Analytics::AddAdEvent(AdAction action, AdType type, const std::string& sdkName, const std::string& placement) {
    AnalyticsService::Get().Event("adEvent", {{"action", AdActionName(action)},
                                              {"adType", AdTypeName(type)},
                                              {"sdkName", sdkName},
                                              {"placement", placement}});
}

void Analytics::SetEnabledEventSubmission(bool enabled) { AnalyticsService::Get().SetSubmission(enabled); }
bool Analytics::IsEventSubmissionEnabled() {
    // Called for its side effect: creating the service loads the consent flags, so the first
    // question already gets the stored answer.
    AnalyticsService::Get();
    return services::ConsentFlags::AnalyticsSubmission();
}

void Analytics::HoldEventsUntilAnswered() { AnalyticsService::Get().HoldUntilAnswered(); }

void Analytics::SubscribeToAdImpressions() { AnalyticsService::Get().SubscribeToAdImpressions(); }

bool Analytics::IsRemoteConfigsReady() { return AnalyticsService::Get().RemoteConfigsReady(); }

// Raised once, on the first arrival; IsRemoteConfigsReady tells whether that has already happened.
// The returned id is what the unsubscribe call takes.
int Analytics::SubscribeRemoteConfigsReady(std::function<void()> listener) {
    return AnalyticsService::Get().RemoteConfigsReadyEvent().Subscribe(std::move(listener));
}
void Analytics::UnsubscribeRemoteConfigsReady(int id) { AnalyticsService::Get().RemoteConfigsReadyEvent().Unsubscribe(id); }
int Analytics::SubscribeRemoteConfigsUpdated(std::function<void()> listener) {
    return AnalyticsService::Get().RemoteConfigsUpdatedEvent().Subscribe(std::move(listener));
}
void Analytics::UnsubscribeRemoteConfigsUpdated(int id) {
    AnalyticsService::Get().RemoteConfigsUpdatedEvent().Unsubscribe(id);
}

// The typed getters below build on this one and take an empty result to mean a missing key.
std::optional<std::string> Analytics::GetRemoteConfigsValueAsString(const std::string& key,
                                                                    std::optional<std::string> defaultValue) {
    const auto& configs = AnalyticsService::Get().RemoteConfigs();
    auto it = configs.find(key);
    if (it == configs.end()) return defaultValue;
    // Cannot meet another JSON type, because ArriveRemoteConfigs stores everything as text.
    return it->get<std::string>();
}

// The whole text has to be a number that fits an int: "12" gives 12, while "12px", "1.5", " 12"
// and an empty text give the default.
int Analytics::GetRemoteConfigsValueAsInt(const std::string& key, int defaultValue) {
    auto text = GetRemoteConfigsValueAsString(key);
    if (!text) return defaultValue;
    int value = 0;
    const char* end = text->data() + text->size();
    auto [ptr, ec] = std::from_chars(text->data(), end, value);
    return (ec == std::errc() && ptr == end) ? value : defaultValue;
}

float Analytics::GetRemoteConfigsValueAsFloat(const std::string& key, float defaultValue) {
    auto text = GetRemoteConfigsValueAsString(key);
    if (!text) return defaultValue;
    return TextToFloat(*text).value_or(defaultValue);
}

// Just these spellings count; "TRUE" or "yes" gives the default and not false.
bool Analytics::GetRemoteConfigsValueAsBool(const std::string& key, bool defaultValue) {
    auto text = GetRemoteConfigsValueAsString(key);
    if (!text) return defaultValue;
    if (*text == "true" || *text == "True" || *text == "1") return true;
    if (*text == "false" || *text == "False" || *text == "0") return false;
    return defaultValue;
}

// Every value appears as a string, such as {"speed":"3"}; before the first arrival the result is
// {}.
std::string Analytics::GetRemoteConfigsContentAsString() { return AnalyticsService::Get().RemoteConfigs().dump(); }

void Analytics::RequestTrackingAuthorization(ITrackingAuthorizationListener* listener) {
    AnalyticsService::Get().RequestTrackingAuthorization(listener);
}

void AnalyticsService::SubscribeToAdImpressions() {
    Record("subscribeToAdImpressions", {{"alreadySubscribed", adImpressions_}});
    // A second subscription would record every impression twice.
    if (adImpressions_) return;
    adImpressions_ = true;
    // Goes through Event, so impressions obey the consent and the holding like the game's own
    // events.
    auto forward = [this](const std::string&, const AdInfo& info) {
        // The unit id is account configuration and stays out of the records.
        Event("adImpression", {{"adFormat", info.AdFormat},
                               {"network", info.NetworkName},
                               {"placement", info.Placement},
                               {"revenue", info.Revenue},
                               {"precision", info.RevenuePrecision}});
    };
    // Has to be a reference: subscribing to a copy would never hear from the service.
    auto& callbacks = AdMediationService::Get().Callbacks();
    callbacks.Interstitial.OnAdRevenuePaidEvent.Subscribe(forward);
    callbacks.Rewarded.OnAdRevenuePaidEvent.Subscribe(forward);
    callbacks.Banner.OnAdRevenuePaidEvent.Subscribe(forward);
    callbacks.MRec.OnAdRevenuePaidEvent.Subscribe(forward);
}
