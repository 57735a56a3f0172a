/*
 * Simulates an ad network inside the game: full-screen ads and banners load, fail, show and pay by
 * delays, rates and outcomes read from the settings. Calls that change something come in through
 * the static AdMediation functions, are recorded, and alter the state of a unit or a view. Answers
 * wait in queue_ or come from the tick, so LateFrame drives everything: it delivers the queue,
 * moves the one shown full-screen ad on, then hands changed views to presentation_. A full-screen
 * ad needs Initialize, Load and Show in that order, each finished before the next, while a view
 * can be created and made visible before it has loaded.
 */
#include "engine/services/ad_mediation_service.h"

#include <algorithm>

#include "engine/engine.h"
#include "platform/application.h"
#include "platform/log.h"
#include "platform/random.h"

namespace {
// These strings are part of the key in units_ and choose the callback set, so a load and its show
// must pass the same one.
const char* const kInter = "INTER";
const char* const kRewarded = "REWARDED";
const char* const kBanner = "BANNER";
const char* const kMRec = "MREC";

// Indexed by the numeric value of ErrorCode, so the order must follow the enumerators. The two
// tables below are tied to their enums in the same way.
const char* const kErrorCodeNames[] = {
    "Unspecified",   "NoFill",    "AdLoadFailed", "AdDisplayFailed", "NetworkError", "NetworkTimeout",
    "NoNetwork",     "FullscreenAdAlreadyShowing", "FullscreenAdNotReady", "SdkNotInitialized",
};
const char* const kDialogStateNames[] = {"Unknown", "Applies", "DoesNotApply"};
const char* const kPositionNames[] = {"TopLeft",     "TopCenter",  "TopRight",    "Centered",   "CenterLeft",
                                      "CenterRight", "BottomLeft", "BottomCenter", "BottomRight"};

// True for exactly 86 characters out of letters, digits, '-' and '_'. The size test comes first,
// because all_of alone would accept an empty key.
bool WellFormedSdkKey(const std::string& key) {
    if (key.size() != 86) return false;
    return std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}
}  // namespace

const char* ErrorCodeName(ErrorCode code) { return kErrorCodeNames[static_cast<int>(code)]; }
const char* ConsentDialogStateName(ConsentDialogState state) { return kDialogStateNames[static_cast<int>(state)]; }

// The names stand in the order of UnitState's enumerators; a new state needs its name at the same
// place here.
const char* AdMediationService::UnitStateName(UnitState state) {
    static const char* const names[] = {"idle", "loading", "loaded", "failed", "showing"};
    return names[static_cast<int>(state)];
}

// Reads all settings once, so a change to them later has no effect on a running service. The
// numbers after each key are the default, then the lowest and highest value.
AdMediationService::AdMediationService() {
    services::ConsentFlags::Reload();
    services::SettingsSection s("ads");
    configuredSdkKey_ = s.String("sdkKey", "");
    configuredUnits_["interstitial"] = s.String("interstitialAdUnit", "");
    configuredUnits_["rewarded"] = s.String("rewardedAdUnit", "");
    configuredUnits_["banner"] = s.String("bannerAdUnit", "");
    initializeDelay_ = s.Number("initializeDelay", 0.5, 0, 1e6);
    loadDelay_ = s.Number("loadDelay", 1.0, 0, 1e6);
    std::string dialog = s.Choice("consentDialogState", {"applies", "doesNotApply", "unknown"}, "applies");
    dialogState_ = dialog == "applies"        ? ConsentDialogState::Applies
                   : dialog == "doesNotApply" ? ConsentDialogState::DoesNotApply
                                              : ConsentDialogState::Unknown;
    fillRate_ = s.Number("fillRate", 1.0, 0, 1);
    displayFailRate_ = s.Number("displayFailRate", 0.0, 0, 1);
    // Rates for single units, keyed by ad unit id. A bad entry is dropped by itself and its unit
    // falls back to fillRate_; the other entries still count.
    nlohmann::json perUnit = s.Object("unitFillRates");
    for (auto it = perUnit.begin(); it != perUnit.end(); ++it) {
        if (it->is_number() && it->get<double>() >= 0 && it->get<double>() <= 1) {
            unitFillRates_[it.key()] = it->get<double>();
        } else {
            Log::Error("Service settings: 'ads.unitFillRates' holds a rate that is not a number from 0 to 1; it is ignored");
        }
    }
    adDuration_ = s.Number("adDuration", 5.0, 0, 3600);
    // Decides what happens once adDuration_ has run out: with "never", or with "headless" when
    // there is a window, the ad stays up until CloseShownAd is called.
    autoClose_ = s.Choice("autoClose", {"headless", "always", "never"}, "headless");
    // Counts in headless runs only. "noFill" makes each full-screen load fail and "displayFails"
    // each show; "reward" and "closedEarly" end the ad on its first tick, with and without the
    // reward; "countdown" lets the ad run its full time.
    headlessOutcome_ = s.Choice("headlessOutcome", {"reward", "closedEarly", "noFill", "displayFails", "countdown"}, "reward");
    revenue_ = s.Number("revenuePerImpression", 0.01, 0, 1000);
    network_ = s.String("network", "Stand-in Network");
    countryCode_ = s.String("countryCode", "DE");
    bannerRefresh_ = s.Number("bannerRefresh", 30.0, 1, 3600);
    // May be null, so each use of presentation_ tests it first; states, records and callbacks go
    // on without it.
    presentation_ = CreateAdPresentation();
}

AdMediationService::~AdMediationService() = default;

AdMediationService& AdMediationService::Get() { return Engine::Current().System<AdMediationService>(); }

// Takes the names used as keys in the constructor ("interstitial", "rewarded", "banner"), not the
// upper-case format constants. Any other name gives an empty string.
std::string AdMediationService::ConfiguredAdUnit(const std::string& format) const {
    auto it = configuredUnits_.find(format);
    return it == configuredUnits_.end() ? std::string() : it->second;
}

// Gives each ad unit id a short label in the order ids are first seen: the first becomes "unit-1",
// the second "unit-2". Records and debugger lines carry the label in place of the id. Labels are
// not removed, even when a view is destroyed, so the size plus one is a number not yet taken.
std::string AdMediationService::UnitLabel(const std::string& unit) {
    if (unit.empty()) return "";
    auto it = labels_.find(unit);
    if (it != labels_.end()) return it->second;
    std::string label = "unit-" + std::to_string(labels_.size() + 1);
    labels_[unit] = label;
    return label;
}

void AdMediationService::Record(const std::string& call, nlohmann::json args) {
    services::WriteRecord(kRecordFile, call, std::move(args));
}

// Only writes the record of an event; the caller raises the callback itself, right after, so the
// record comes before anything the handler does. An `extra` that is not an object, such as null,
// is replaced by an empty one so that keys can be added.
void AdMediationService::Notify(const std::string& what, const std::string& unit, nlohmann::json extra) {
    if (!extra.is_object()) extra = nlohmann::json::object();
    extra["event"] = what;
    if (!unit.empty()) extra["unit"] = UnitLabel(unit);
    Record("notify", std::move(extra));
}

AdInfo AdMediationService::InfoFor(const std::string& format, const std::string& unit,
                                   const std::string& placement) const {
    AdInfo info;
    info.AdUnitIdentifier = unit;
    info.AdFormat = format;
    info.NetworkName = network_;
    info.NetworkPlacement = "stand-in-placement";
    info.Placement = placement;
    info.Revenue = revenue_;
    info.RevenuePrecision = "estimated";
    return info;
}

// Any format other than REWARDED gets the interstitial callbacks. The reference is to a member of
// the service, which is why queued lambdas can hold on to it.
FullscreenAdCallbacks& AdMediationService::FullscreenCallbacks(const std::string& format) {
    if (format == kRewarded) return callbacks_.Rewarded;
    return callbacks_.Interstitial;
}

ViewAdCallbacks& AdMediationService::ViewCallbacks(const std::string& format) {
    return format == kMRec ? callbacks_.MRec : callbacks_.Banner;
}

// A unit's own rate wins over the general one, even when it is 0.
double AdMediationService::FillRate(const std::string& unit) const {
    auto it = unitFillRates_.find(unit);
    return it == unitFillRates_.end() ? fillRate_ : it->second;
}

// ---- initialisation and consent ----

void AdMediationService::SetSdkKey(const std::string& key) {
    bool wellFormed = WellFormedSdkKey(key);
    Record("setSdkKey", {{"keySet", !key.empty()}, {"wellFormed", wellFormed}});
    keySet_ = !key.empty();
    if (!wellFormed) Log::Error("Ad mediation: the SDK key is not an 86-character URL-safe token");
}

// A repeated call is recorded and then ignored, both while the first is under way and after it is
// done. A missing key is logged and does not stop the initialisation.
void AdMediationService::Initialize() {
    Record("initializeSdk", {{"keySet", keySet_}, {"alreadyInitialized", initializing_ || initialized_}});
    if (initializing_ || initialized_) return;
    if (!keySet_) Log::Error("Ad mediation: initialised without an SDK key");
    initializing_ = true;
    queue_.Post(initializeDelay_, [this] {
        // Set before Configuration() is called, which would otherwise still report Unknown, no
        // country and no success to the handlers.
        initialized_ = true;
        initializing_ = false;
        SdkConfiguration config = Configuration();
        Notify("OnSdkInitializedEvent", "", {{"consentDialogState", ConsentDialogStateName(config.consentDialogState)}});
        callbacks_.OnSdkInitializedEvent.Raise(config);
    });
}

// Until initialisation is done the dialog state is Unknown and the country empty, whatever the
// settings say.
SdkConfiguration AdMediationService::Configuration() const {
    SdkConfiguration c;
    c.consentDialogState = initialized_ ? dialogState_ : ConsentDialogState::Unknown;
    c.countryCode = initialized_ ? countryCode_ : "";
    c.isSuccessfullyInitialized = initialized_;
    return c;
}

void AdMediationService::SetConsent(bool consent) {
    Record("setHasUserConsent", {{"hasUserConsent", consent}});
    services::ConsentFlags::SetAdHasUserConsent(consent);
}

void AdMediationService::SetUserId(const std::string& id) { Record("setUserId", {{"userIdSet", !id.empty()}}); }

// ---- full-screen ads ----

void AdMediationService::Load(const std::string& format, const std::string& unit) {
    Record(format == kRewarded ? "loadRewardedAd" : "loadInterstitial", {{"unit", UnitLabel(unit)}});
    auto& callbacks = FullscreenCallbacks(format);
    // Tested before units_ is touched, so a refused load leaves no entry behind. When both reasons
    // hold, the missing initialisation is the one reported.
    if (!initialized_ || unit.empty()) {
        ErrorInfo error{initialized_ ? ErrorCode::AdLoadFailed : ErrorCode::SdkNotInitialized,
                        initialized_ ? "No ad unit id" : "The SDK is not initialised", ""};
        error.AdLoadFailureInfo = error.Message;
        queue_.Post(0, [this, &callbacks, unit, error, format] {
            Notify("OnAdLoadFailedEvent", unit, {{"format", format}, {"code", ErrorCodeName(error.Code)}});
            callbacks.OnAdLoadFailedEvent.Raise(unit, error);
        });
        return;
    }
    Unit& u = units_[{format, unit}];
    // A load under way answers both calls with its single event. A unit on screen gets no event at
    // all, and can be loaded again once Close has made it Idle.
    if (u.state == UnitState::Loading || u.state == UnitState::Showing) return;
    // The ad in hand is kept: the loaded event is raised again without a new delay or a new draw
    // against the fill rate.
    if (u.state == UnitState::Loaded) {
        queue_.Post(0, [this, &callbacks, unit, format] {
            Notify("OnAdLoadedEvent", unit, {{"format", format}});
            callbacks.OnAdLoadedEvent.Raise(unit, InfoFor(format, unit, ""));
        });
        return;
    }
    u.state = UnitState::Loading;
    // Format and unit are captured by value, since the caller's strings may be gone when the delay
    // is over.
    queue_.Post(loadDelay_, [this, format, unit] { FinishLoad(format, unit); });
}

// Ends a load after its delay. The state is set before the event is raised, so a handler can call
// Show straight from the loaded event, or Load again from the failed one.
void AdMediationService::FinishLoad(const std::string& format, const std::string& unit) {
    Unit& u = units_[{format, unit}];
    if (u.state != UnitState::Loading) return;
    auto& callbacks = FullscreenCallbacks(format);
    // A rate of 1 fills whatever number is drawn, and a rate of 0 never does, as no draw from 0 up
    // is below it. With 0.3, a draw of 0.25 fills and one of 0.4 does not.
    bool filled = Random::Value() < FillRate(unit) || FillRate(unit) >= 1.0;
    if (Application::IsHeadless() && headlessOutcome_ == "noFill") filled = false;
    if (filled) {
        u.state = UnitState::Loaded;
        Notify("OnAdLoadedEvent", unit, {{"format", format}});
        callbacks.OnAdLoadedEvent.Raise(unit, InfoFor(format, unit, ""));
    } else {
        u.state = UnitState::Failed;
        ErrorInfo error{ErrorCode::NoFill, "No fill", "No ad was available for this unit"};
        Notify("OnAdLoadFailedEvent", unit, {{"format", format}, {"code", "NoFill"}});
        callbacks.OnAdLoadFailedEvent.Raise(unit, error);
    }
}

// Looks the unit up with find, so asking about an unknown unit does not create it.
bool AdMediationService::IsReady(const std::string& format, const std::string& unit) const {
    auto it = units_.find({format, unit});
    return initialized_ && it != units_.end() && it->second.state == UnitState::Loaded;
}

// Either queues a display failure or marks the ad as showing. On success no event is raised here:
// TickShowing raises the displayed event on its next run.
void AdMediationService::Show(const std::string& format, const std::string& unit, const std::string& placement) {
    Record(format == kRewarded ? "showRewardedAd" : "showInterstitial",
           {{"unit", UnitLabel(unit)}, {"placement", placement}});
    auto& callbacks = FullscreenCallbacks(format);
    // Captures by reference because it runs only within Show; the lambda it posts outlives the
    // call and so copies the unit, the error and the info.
    auto fail = [&](ErrorCode code, const std::string& message) {
        ErrorInfo error{code, message, message};
        AdInfo info = InfoFor(format, unit, placement);
        queue_.Post(0, [this, &callbacks, unit, error, info, format] {
            Notify("OnAdDisplayFailedEvent", unit, {{"format", format}, {"code", ErrorCodeName(error.Code)}});
            callbacks.OnAdDisplayFailedEvent.Raise(unit, error, info);
        });
    };
    // One full-screen ad at a time, over both formats. This refusal and the next leave the unit's
    // state alone, so a loaded ad can still be shown later.
    if (showing_) return fail(ErrorCode::FullscreenAdAlreadyShowing, "Another ad is already showing");
    if (!IsReady(format, unit)) return fail(ErrorCode::FullscreenAdNotReady, "The ad is not ready");
    Unit& u = units_[{format, unit}];
    // The test for a rate above 0 comes first, so that no random number is drawn when display
    // failures are switched off.
    if ((displayFailRate_ > 0 && Random::Value() < displayFailRate_) ||
        (Application::IsHeadless() && headlessOutcome_ == "displayFails")) {
        // A failed display uses the ad up: the unit has to be loaded again before the next Show.
        u.state = UnitState::Idle;
        return fail(ErrorCode::AdDisplayFailed, "The ad could not be displayed");
    }
    u.state = UnitState::Showing;
    showing_ = Showing{format, unit, placement};
}

void AdMediationService::TickShowing(float unscaledDelta) {
    if (!showing_) return;
    Showing& s = *showing_;
    auto& callbacks = FullscreenCallbacks(s.format);
    if (!s.displayed) {
        // The show call was on an earlier frame: the ad is up from this one.
        s.displayed = true;
        AdInfo info = InfoFor(s.format, s.unit, s.placement);
        Notify("OnAdDisplayedEvent", s.unit, {{"format", s.format}});
        callbacks.OnAdDisplayedEvent.Raise(s.unit, info);
        Notify("OnAdRevenuePaidEvent", s.unit, {{"format", s.format}, {"revenue", revenue_}});
        callbacks.OnAdRevenuePaidEvent.Raise(s.unit, info);
        // A handler may have ended the ad. `s` refers into showing_, so it must not be used once
        // that is empty; the same test follows the reward and the automatic close.
        if (!showing_) return;
        if (SkipsAds()) {
            // Through the ad at once, the way the settings say a person went through it.
            const bool watched = headlessOutcome_ == "reward";
            Record("headlessOutcome", {{"unit", UnitLabel(s.unit)}, {"outcome", headlessOutcome_}});
            if (watched) s.elapsed = adDuration_;
            // A watched rewarded ad does not close here: its elapsed time now equals the duration,
            // so the block below pays the reward and closes it in this same tick.
            if (!watched || s.format != kRewarded) {
                Close();
                return;
            }
        }
    } else if (!s.closing) {
        s.elapsed += unscaledDelta;
    }
    // The small margin lets a sum of frame times count as complete when rounding leaves it a hair
    // short of the duration.
    if (!s.closing && s.elapsed + 1e-9 >= adDuration_) {
        if (s.format == kRewarded && !s.rewardPaid) {
            // An ad that stays open comes through here again on each tick, so the flag is what
            // keeps the reward to one payment. It is set before the handler runs.
            s.rewardPaid = true;
            Reward reward{"coins", 1};
            Notify("OnAdReceivedRewardEvent", s.unit, {{"label", reward.Label}, {"amount", reward.Amount}});
            callbacks_.Rewarded.OnAdReceivedRewardEvent.Raise(s.unit, reward, InfoFor(s.format, s.unit, s.placement));
            if (!showing_) return;
        }
        bool autoClose = autoClose_ == "always" || (autoClose_ == "headless" && Application::IsHeadless()) || SkipsAds();
        if (autoClose) Close();
        if (!showing_) return;
    }
    if (presentation_) {
        // Seconds left for the countdown, held at 0 for an ad that stays open past its end: 5 s
        // with 1.5 elapsed gives 3.5, and with 6 elapsed gives 0.
        float left = static_cast<float>(std::max(0.0, adDuration_ - showing_->elapsed));
        presentation_->ShowFullscreen(showing_->format, left);
    }
}

// True when a headless run should not wait for the ad's duration.
bool AdMediationService::SkipsAds() const { return Application::IsHeadless() && headlessOutcome_ != "countdown"; }

// The player's close. `closing` makes a second press do nothing while the first waits in the
// queue. Before the duration is over no reward has been paid, and the hidden event's record then
// says rewardPaid false.
void AdMediationService::CloseShownAd() {
    if (!showing_ || showing_->closing) return;
    Record("closeAd", {{"unit", UnitLabel(showing_->unit)}, {"secondsShown", showing_->elapsed}});
    showing_->closing = true;
    queue_.Post(0, [this] { Close(); });
}

void AdMediationService::ClickShownAd() {
    if (!showing_) return;
    Record("clickAd", {{"unit", UnitLabel(showing_->unit)}});
    // Copied, because the ad may be closed and showing_ emptied before the queue delivers the
    // click.
    std::string format = showing_->format, unit = showing_->unit, placement = showing_->placement;
    queue_.Post(0, [this, format, unit, placement] {
        Notify("OnAdClickedEvent", unit, {{"format", format}});
        FullscreenCallbacks(format).OnAdClickedEvent.Raise(unit, InfoFor(format, unit, placement));
    });
}

// Ends the shown ad, and does nothing when there is none, so a queued close that comes late is
// harmless.
void AdMediationService::Close() {
    if (!showing_) return;
    // The ad is copied out and all state cleared before the hidden event is raised. A handler can
    // then load the next ad at once; with the unit still Showing, Load would return without doing
    // anything.
    Showing s = *showing_;
    showing_.reset();
    units_[{s.format, s.unit}].state = UnitState::Idle;
    if (presentation_) presentation_->HideFullscreen();
    Notify("OnAdHiddenEvent", s.unit, {{"format", s.format}, {"rewardPaid", s.rewardPaid}});
    FullscreenCallbacks(s.format).OnAdHiddenEvent.Raise(s.unit, InfoFor(s.format, s.unit, s.placement));
}

// Gives nullopt for a unit that was never accepted for loading, which is different from one that
// is Idle after use.
std::optional<AdMediationService::UnitState> AdMediationService::StateOf(const std::string& format,
                                                                         const std::string& unit) const {
    auto it = units_.find({format, unit});
    if (it == units_.end()) return std::nullopt;
    return it->second.state;
}

// ---- banners and medium rectangles ----

void AdMediationService::CreateView(const std::string& format, const std::string& unit, BannerPosition position) {
    Record(format == kMRec ? "createMRec" : "createBanner",
           {{"unit", UnitLabel(unit)}, {"position", kPositionNames[static_cast<int>(position)]}});
    if (unit.empty()) {
        Log::Error("Ad mediation: a banner needs an ad unit id");
        return;
    }
    View& v = views_[unit];
    v.format = format;
    v.position = position;
    viewsDirty_ = true;
    LoadView(unit);
}

void AdMediationService::LoadView(const std::string& unit) {
    // The delay is chosen now, but initialized_ is looked at again on delivery: a view created
    // just before initialisation ends can still fill.
    queue_.Post(initialized_ ? loadDelay_ : 0, [this, unit] {
        auto it = views_.find(unit);
        // The view may have been destroyed while the load waited; then no event is raised.
        if (it == views_.end()) return;
        View& v = it->second;
        auto& callbacks = ViewCallbacks(v.format);
        // Set for failed loads too. For a filled one the first payment is made below, visible or
        // not, and the next is due a full interval later.
        v.nextRefresh = services::UnscaledNow() + bannerRefresh_;
        if (initialized_ && (Random::Value() < FillRate(unit) || FillRate(unit) >= 1.0)) {
            v.loaded = true;
            viewsDirty_ = true;
            AdInfo info = InfoFor(v.format, unit, "");
            Notify("OnAdLoadedEvent", unit, {{"format", v.format}});
            callbacks.OnAdLoadedEvent.Raise(unit, info);
            Notify("OnAdRevenuePaidEvent", unit, {{"format", v.format}, {"revenue", revenue_}});
            callbacks.OnAdRevenuePaidEvent.Raise(unit, info);
        } else {
            ErrorInfo error{initialized_ ? ErrorCode::NoFill : ErrorCode::SdkNotInitialized, "No fill", "No fill"};
            Notify("OnAdLoadFailedEvent", unit, {{"format", v.format}, {"code", ErrorCodeName(error.Code)}});
            callbacks.OnAdLoadFailedEvent.Raise(unit, error);
        }
    });
}

// Only sets the flag: no load is started and none is needed, since PaintViews passes on whether
// the view is loaded.
void AdMediationService::SetViewVisible(const std::string& format, const std::string& unit, bool visible) {
    std::string kind = format == kMRec ? "MRec" : "Banner";
    Record((visible ? "show" : "hide") + kind, {{"unit", UnitLabel(unit)}});
    auto it = views_.find(unit);
    if (it == views_.end()) {
        // The real service ignores a banner it never created, and so does the game.
        Log::Warning("Ad mediation: no " + std::string(format == kMRec ? "medium rectangle" : "banner") +
                     " was created for this ad unit");
        return;
    }
    it->second.visible = visible;
    viewsDirty_ = true;
}

void AdMediationService::SetViewPosition(const std::string& unit, BannerPosition position) {
    Record("setBannerPosition", {{"unit", UnitLabel(unit)}, {"position", kPositionNames[static_cast<int>(position)]}});
    auto it = views_.find(unit);
    if (it == views_.end()) return;
    it->second.position = position;
    viewsDirty_ = true;
}

void AdMediationService::SetViewBackground(const std::string& unit, Color color) {
    Record("setBannerBackgroundColor", {{"unit", UnitLabel(unit)}, {"color", {color.r, color.g, color.b, color.a}}});
    auto it = views_.find(unit);
    if (it == views_.end()) return;
    it->second.background = color;
    viewsDirty_ = true;
}

// Marks the views as changed so that the presentation gets a list without this one. Destroying an
// unknown unit is allowed.
void AdMediationService::DestroyView(const std::string& unit) {
    Record("destroyBanner", {{"unit", UnitLabel(unit)}});
    views_.erase(unit);
    viewsDirty_ = true;
}

bool AdMediationService::ViewVisible(const std::string& unit) const {
    auto it = views_.find(unit);
    return it != views_.end() && it->second.visible;
}

// Pays for refreshed views, then passes the visible ones on if anything changed. Refreshes come
// first and need no presentation.
void AdMediationService::PaintViews() {
    double now = services::UnscaledNow();
    for (auto& [unit, v] : views_) {
        // A shown banner refreshes now and then, and each new one pays again.
        if (v.loaded && v.visible && now >= v.nextRefresh) {
            // Counted from now, so time spent hidden is not paid for afterwards. With an interval
            // of 30 s, a banner loaded at 10 and shown only at 55 pays at 55 and next at 85.
            v.nextRefresh = now + bannerRefresh_;
            Notify("OnAdRevenuePaidEvent", unit, {{"format", v.format}, {"revenue", revenue_}});
            ViewCallbacks(v.format).OnAdRevenuePaidEvent.Raise(unit, InfoFor(v.format, unit, ""));
        }
    }
    if (!viewsDirty_ || !presentation_) return;
    std::vector<AdPresentation::ViewAd> visible;
    for (auto& [unit, v] : views_) {
        // The label exists already, because CreateView asked for it before it added the view.
        if (v.visible) visible.push_back({labels_[unit], v.format, v.position, v.background, v.loaded});
    }
    // The mark stays when the presentation returns false, so the same list is offered again on the
    // next frame.
    if (presentation_->ShowViewAds(visible)) viewsDirty_ = false;
}

// ---- debugger ----

std::vector<std::string> AdMediationService::DebuggerLines() const {
    std::vector<std::string> lines;
    lines.push_back(std::string("SDK: ") + (initialized_ ? "initialised" : initializing_ ? "initialising" : "not initialised") +
                    ", consent " + (services::ConsentFlags::AdHasUserConsent().value_or(false) ? "given" : "not given") +
                    ", consent rules " + ConsentDialogStateName(dialogState_));
    for (const auto& [key, u] : units_) {
        // Looked up rather than made with UnitLabel, which may add a label and so cannot be called
        // from a const method.
        auto label = labels_.find(key.second);
        lines.push_back((key.first == kInter ? "Interstitial " : "Rewarded ") +
                        (label == labels_.end() ? std::string("?") : label->second) + ": " + UnitStateName(u.state));
    }
    for (const auto& [unit, v] : views_) {
        auto label = labels_.find(unit);
        lines.push_back((v.format == kMRec ? "Medium rectangle " : "Banner ") +
                        (label == labels_.end() ? std::string("?") : label->second) + ": " +
                        (v.loaded ? "loaded" : "not loaded") + (v.visible ? ", shown" : ", hidden"));
    }
    return lines;
}

void AdMediationService::ShowDebugger() {
    Record("showMediationDebugger", {});
    if (presentation_) presentation_->ShowDebugger(DebuggerLines());
}

// The order matters: queued loads and closes take effect first, so the shown ad is not advanced
// after its close and a view loaded now is painted in the same frame. Unscaled time keeps ads
// running when game time is slowed or stopped.
void AdMediationService::LateFrame(float, float unscaledDelta) {
    queue_.Deliver();
    TickShowing(unscaledDelta);
    PaintViews();
    // An open debugger gets fresh lines each frame, so states change on it as they happen.
    if (presentation_ && presentation_->DebuggerOpen()) presentation_->ShowDebugger(DebuggerLines());
}

// ---- the platform API ----

AdMediationCallbacks& AdMediation::Callbacks() { return AdMediationService::Get().Callbacks(); }
std::string AdMediation::ConfiguredSdkKey() { return AdMediationService::Get().ConfiguredSdkKey(); }
std::string AdMediation::ConfiguredAdUnit(const std::string& format) {
    return AdMediationService::Get().ConfiguredAdUnit(format);
}
void AdMediation::SetSdkKey(const std::string& sdkKey) { AdMediationService::Get().SetSdkKey(sdkKey); }
void AdMediation::InitializeSdk() { AdMediationService::Get().Initialize(); }
bool AdMediation::IsInitialized() { return AdMediationService::Get().IsInitialized(); }
SdkConfiguration AdMediation::GetSdkConfiguration() { return AdMediationService::Get().Configuration(); }
ConsentDialogState AdMediation::ConsentDialogStateAtStart() { return AdMediationService::Get().ConfiguredDialogState(); }
void AdMediation::SetHasUserConsent(bool hasUserConsent) { AdMediationService::Get().SetConsent(hasUserConsent); }
bool AdMediation::HasUserConsent() {
    // The service's constructor reloads ConsentFlags, so the service is fetched before they are
    // read. Consent never set counts as false; IsUserConsentSet tells that apart from a refusal.
    AdMediationService::Get();
    return services::ConsentFlags::AdHasUserConsent().value_or(false);
}
bool AdMediation::IsUserConsentSet() {
    AdMediationService::Get();
    return services::ConsentFlags::AdHasUserConsent().has_value();
}
void AdMediation::SetUserId(const std::string& userId) { AdMediationService::Get().SetUserId(userId); }

void AdMediation::LoadInterstitial(const std::string& adUnitId) { AdMediationService::Get().Load(kInter, adUnitId); }
bool AdMediation::IsInterstitialReady(const std::string& adUnitId) {
    return AdMediationService::Get().IsReady(kInter, adUnitId);
}
void AdMediation::ShowInterstitial(const std::string& adUnitId, const std::string& placement) {
    AdMediationService::Get().Show(kInter, adUnitId, placement);
}
void AdMediation::LoadRewardedAd(const std::string& adUnitId) { AdMediationService::Get().Load(kRewarded, adUnitId); }
bool AdMediation::IsRewardedAdReady(const std::string& adUnitId) {
    return AdMediationService::Get().IsReady(kRewarded, adUnitId);
}
void AdMediation::ShowRewardedAd(const std::string& adUnitId, const std::string& placement) {
    AdMediationService::Get().Show(kRewarded, adUnitId, placement);
}

void AdMediation::CreateBanner(const std::string& adUnitId, BannerPosition position) {
    AdMediationService::Get().CreateView(kBanner, adUnitId, position);
}
void AdMediation::ShowBanner(const std::string& adUnitId) { AdMediationService::Get().SetViewVisible(kBanner, adUnitId, true); }
void AdMediation::HideBanner(const std::string& adUnitId) { AdMediationService::Get().SetViewVisible(kBanner, adUnitId, false); }
void AdMediation::SetBannerPosition(const std::string& adUnitId, BannerPosition position) {
    AdMediationService::Get().SetViewPosition(adUnitId, position);
}
void AdMediation::SetBannerBackgroundColor(const std::string& adUnitId, Color color) {
    AdMediationService::Get().SetViewBackground(adUnitId, color);
}
void AdMediation::DestroyBanner(const std::string& adUnitId) { AdMediationService::Get().DestroyView(adUnitId); }
void AdMediation::CreateMRec(const std::string& adUnitId, BannerPosition position) {
    AdMediationService::Get().CreateView(kMRec, adUnitId, position);
}
void AdMediation::ShowMRec(const std::string& adUnitId) { AdMediationService::Get().SetViewVisible(kMRec, adUnitId, true); }
void AdMediation::HideMRec(const std::string& adUnitId) { AdMediationService::Get().SetViewVisible(kMRec, adUnitId, false); }
void AdMediation::ShowMediationDebugger() { AdMediationService::Get().ShowDebugger(); }
