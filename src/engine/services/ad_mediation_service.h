// The ad-mediation stand-in behind platform/ad_mediation.h: one per engine, created on first use.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/engine_system.h"
#include "engine/services/service_support.h"
#include "platform/ad_mediation.h"

// What a person sees of the ads: the full-screen ad, the banners and the debugger. The canvas
// overlay implements it; without one (an engine with no canvas) nothing is drawn and the ads
// still run their course.
class AdPresentation {
public:
    virtual ~AdPresentation() = default;
    // Called each frame while an ad is up: the ad's format, the seconds left on its countdown.
    virtual void ShowFullscreen(const std::string& format, float secondsLeft) = 0;
    virtual void HideFullscreen() = 0;
    // Every banner or medium rectangle that is shown, each frame it changes; false when there is
    // nothing to draw on yet (asked again next frame).
    struct ViewAd {
        std::string label;
        std::string format;
        BannerPosition position;
        Color background;
        bool loaded;
    };
    virtual bool ShowViewAds(const std::vector<ViewAd>& visible) = 0;
    virtual void ShowDebugger(const std::vector<std::string>& lines) = 0;
    virtual bool DebuggerOpen() const = 0;
};
// A banner's strip in the overlay's canvas units (fitted to the whole screen, reference 1080 x 1920).
inline constexpr Vec2 kBannerSizeUnits{1080, 170};

// Made by the overlay code; returns none where there is nothing to draw on.
std::unique_ptr<AdPresentation> CreateAdPresentation();

class AdMediationService : public EngineSystem {
public:
    static constexpr const char* kRecordFile = "ads.jsonl";

    enum class UnitState { Idle, Loading, Loaded, Failed, Showing };
    static const char* UnitStateName(UnitState state);

    AdMediationService();
    ~AdMediationService() override;
    static AdMediationService& Get();

    void LateFrame(float scaledDelta, float unscaledDelta) override;

    AdMediationCallbacks& Callbacks() { return callbacks_; }
    const std::string& ConfiguredSdkKey() const { return configuredSdkKey_; }
    std::string ConfiguredAdUnit(const std::string& format) const;

    void SetSdkKey(const std::string& key);
    void Initialize();
    bool IsInitialized() const { return initialized_; }
    SdkConfiguration Configuration() const;
    void SetConsent(bool consent);
    ConsentDialogState ConfiguredDialogState() const { return dialogState_; }
    void SetUserId(const std::string& id);

    void Load(const std::string& format, const std::string& unit);
    bool IsReady(const std::string& format, const std::string& unit) const;
    void Show(const std::string& format, const std::string& unit, const std::string& placement);

    void CreateView(const std::string& format, const std::string& unit, BannerPosition position);
    void SetViewVisible(const std::string& format, const std::string& unit, bool visible);
    void SetViewPosition(const std::string& unit, BannerPosition position);
    void SetViewBackground(const std::string& unit, Color color);
    void DestroyView(const std::string& unit);

    void ShowDebugger();

    // ---- what the overlay and tests drive ----
    bool FullscreenShowing() const { return showing_.has_value(); }
    // The player pressed the close button: the hidden notification follows on a later frame.
    void CloseShownAd();
    // The player tapped the ad.
    void ClickShownAd();
    std::optional<UnitState> StateOf(const std::string& format, const std::string& unit) const;
    std::vector<std::string> DebuggerLines() const;
    bool ViewVisible(const std::string& unit) const;
    // As stored in the records: "unit-1"… in the order of first use.
    std::string UnitLabel(const std::string& unit);
    void SetPresentation(std::unique_ptr<AdPresentation> presentation) { presentation_ = std::move(presentation); }
    // As if the network's fill changed while the game runs.
    void SetFillRate(double rate) { fillRate_ = rate; unitFillRates_.clear(); }
    // As if the person before a headless run went through the next ads another way.
    void SetHeadlessOutcome(const std::string& outcome) { headlessOutcome_ = outcome; }

private:
    struct Unit {
        UnitState state = UnitState::Idle;
    };
    struct View {
        std::string format;
        BannerPosition position = BannerPosition::BottomCenter;
        Color background = Color::Black();
        bool visible = false;
        bool loaded = false;
        double nextRefresh = 0;
    };
    struct Showing {
        std::string format;
        std::string unit;
        std::string placement;
        double elapsed = 0;
        bool rewardPaid = false;
        bool closing = false;
        bool displayed = false;
    };

    void Record(const std::string& call, nlohmann::json args);
    void Notify(const std::string& what, const std::string& unit, nlohmann::json extra = {});
    AdInfo InfoFor(const std::string& format, const std::string& unit, const std::string& placement) const;
    FullscreenAdCallbacks& FullscreenCallbacks(const std::string& format);
    ViewAdCallbacks& ViewCallbacks(const std::string& format);
    double FillRate(const std::string& unit) const;
    void FinishLoad(const std::string& format, const std::string& unit);
    void LoadView(const std::string& unit);
    void PaintViews();
    void TickShowing(float unscaledDelta);
    // A headless run does not sit through ads: each ends the frame it is up, as the settings say.
    bool SkipsAds() const;
    void Close();

    services::DeliveryQueue queue_;
    AdMediationCallbacks callbacks_;
    std::unique_ptr<AdPresentation> presentation_;

    // settings
    std::string configuredSdkKey_;
    std::map<std::string, std::string> configuredUnits_;
    double initializeDelay_ = 0.5, loadDelay_ = 1.0;
    ConsentDialogState dialogState_ = ConsentDialogState::Applies;
    double fillRate_ = 1.0, displayFailRate_ = 0.0;
    std::map<std::string, double> unitFillRates_;
    double adDuration_ = 5.0;
    std::string autoClose_ = "headless";
    std::string headlessOutcome_ = "reward";
    double revenue_ = 0.01;
    std::string network_ = "Stand-in Network", countryCode_ = "DE";
    double bannerRefresh_ = 30.0;

    bool keySet_ = false;
    bool initializing_ = false, initialized_ = false;
    std::map<std::pair<std::string, std::string>, Unit> units_;
    std::map<std::string, View> views_;
    std::map<std::string, std::string> labels_;
    std::optional<Showing> showing_;
    bool viewsDirty_ = false;
};
