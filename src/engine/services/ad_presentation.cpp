// What a person sees of the ad stand-in: a full-screen ad with a countdown and a close button,
// banner strips, and the mediation debugger's list of units. All of it sits on one canvas above
// every game canvas, kept across scene loads.
#include <string>
#include <vector>

#include "engine/canvas/canvas_system.h"
#include "engine/services/ad_mediation_service.h"
#include "platform/canvas.h"
#include "platform/scenes.h"
#include "platform/text.h"

namespace {

// The full-screen ad, the banners and the debugger share one canvas, so this number orders them
// against the game's canvases and not among themselves.
constexpr int kOverlaySortOrder = 1000;

// Both anchors get the same point, so the size delta is the box's real size instead of a
// difference from its parent's.
RectTransform* Box(const std::string& name, Transform* parent, Vec2 anchor, Vec2 pivot, Vec2 position, Vec2 size) {
    RectTransform* rect = RectTransform::Create(name, parent);
    rect->SetAnchors(anchor, anchor);
    rect->SetPivot(pivot);
    rect->SetAnchoredPosition(position);
    rect->SetSizeDelta(size);
    return rect;
}

RectTransform* FillParent(const std::string& name, Transform* parent) {
    RectTransform* rect = RectTransform::Create(name, parent);
    rect->Stretch();
    return rect;
}

TextLabel* Label(RectTransform& rect, const std::string& text, float size, Color color, bool bold = false) {
    TextLabel* label = rect.Owner().AddComponent<TextLabel>();
    label->SetText(text);
    label->SetFontSize(size);
    label->SetColor(color);
    label->SetBold(bold);
    return label;
}

Image* Panel(RectTransform& rect, Color color, float radius = 0) {
    Image* image = rect.Owner().AddComponent<Image>();
    image->SetColor(color);
    image->SetCornerRadius(radius);
    return image;
}

// The pivot is fixed at the centre, so the position names the middle of the button and not a
// corner.
Button* AddButton(const std::string& name, Transform* parent, Vec2 anchor, Vec2 position, Vec2 size,
                  const std::string& caption, std::function<void()> onClick) {
    RectTransform* rect = Box(name, parent, anchor, {0.5f, 0.5f}, position, size);
    // A radius of half the height rounds the ends fully: a 150 x 150 button becomes a circle, a
    // 500 x 150 one a pill.
    Image* face = Panel(*rect, Color::White(), size.y * 0.5f);
    face->SetOutline(Color::Black(), 5);
    Button* button = rect->Owner().AddComponent<Button>();
    button->SetTargetGraphic(face);
    button->OnClick().AddListener(std::move(onClick));
    RectTransform* text = FillParent(name + " Caption", rect);
    Label(*text, caption, size.y * 0.45f, Color::Black(), true);
    return button;
}

// The enum's numeric value is the index, so the nine entries must stay in the order in which
// BannerPosition declares its values, and a new value needs an entry here. x runs from left to
// right and y from bottom to top, so {0.5, 0} is the middle of the bottom edge.
Vec2 AnchorOf(BannerPosition position) {
    static const Vec2 anchors[] = {{0, 1},   {0.5f, 1},   {1, 1},   {0.5f, 0.5f}, {0, 0.5f},
                                   {1, 0.5f}, {0, 0},     {0.5f, 0}, {1, 0}};
    return anchors[static_cast<int>(position)];
}

// Draws what AdMediationService tells it and decides nothing about an ad: presses go back to the
// service as ClickShownAd and CloseShownAd. The full-screen page and the debugger are built on
// first use and then just shown or hidden, while the banners are thrown away and rebuilt on every
// ShowViewAds.
class CanvasAdPresentation : public AdPresentation {
public:
    // Meant to be called every frame, so a call that finds no canvas can simply return: the next
    // one tries again. The texts are set anew each time, which lets one page serve all formats.
    void ShowFullscreen(const std::string& format, float secondsLeft) override {
        if (!EnsureCanvas()) return;
        if (!fullscreen_) BuildFullscreen();
        fullscreen_->SetActive(true);
        bool rewarded = format == "REWARDED";
        title_->SetText(rewarded ? "Rewarded ad" : "Ad");
        // Adding 0.999 before the cut rounds up: 4.2 s left reads 5, 0.3 reads 1, and 0 stays 0,
        // which switches to the closing text below.
        int whole = static_cast<int>(secondsLeft + 0.999f);
        std::string countdown;
        if (whole > 0) {
            countdown = (rewarded ? "Reward in " : "Ends in ") + std::to_string(whole) + " s";
        } else {
            countdown = rewarded ? "Reward earned - close the ad" : "Close the ad to go on";
        }
        countdown_->SetText(countdown);
    }

    // The page is kept for the next ad. Before the first ad there is no page and nothing happens.
    void HideFullscreen() override {
        if (fullscreen_) fullscreen_->SetActive(false);
    }

    // The list is the complete new state, not a change to the old one: a banner missing from it
    // disappears. A false result means the old banners are gone and the new ones are not drawn, so
    // the caller has to pass the list again.
    bool ShowViewAds(const std::vector<ViewAd>& visible) override {
        for (auto& banner : banners_) {
            if (banner) Destroy(banner.Get());
        }
        banners_.clear();
        // Having nothing to show counts as done even without a canvas, so the caller is not sent
        // into retries.
        if (visible.empty()) return true;
        if (!EnsureCanvas()) return false;
        for (const ViewAd& ad : visible) {
            bool mrec = ad.format == "MREC";
            Vec2 anchor = AnchorOf(ad.position);
            Vec2 size = mrec ? Vec2(600, 500) : kBannerSizeUnits;
            // The anchor serves as the pivot too, which keeps the box inside the screen: at {1, 1}
            // its own top right corner lies on the screen's.
            RectTransform* rect = Box("Ad " + ad.format + " " + ad.label, canvasRoot_.Get(), anchor, anchor, {0, 0}, size);
            // Noted before the loaded check, so that the empty strip of a waiting banner is also
            // destroyed on the next call.
            banners_.emplace_back(&rect->Owner());
            // Until an ad fills it a banner has nothing to show: it appears whole or not at all. Its
            // strip is kept from the start all the same, so nothing the game lays out moves under
            // a finger when the ad arrives.
            if (!ad.loaded) {
                if (!mrec) CanvasSystem::Get().ReserveScreenEdge(*rect);
                continue;
            }
            // A banner never catches presses meant for the game beneath it.
            Panel(*rect, ad.background)->SetRaycastTarget(false);
            RectTransform* text = FillParent("Ad Banner Text", rect);
            // Half of the largest possible sum, 3, is the limit: a white background (3) gets black
            // ink, the default black one (0) gets white.
            Color ink = (ad.background.r + ad.background.g + ad.background.b) > 1.5f ? Color::Black() : Color::White();
            Label(*text, mrec ? "Ad (stand-in)" : "Banner ad (stand-in)", 48, ink);
            // The game lays its screens out above a banner, never under it.
            if (!mrec) CanvasSystem::Get().ReserveScreenEdge(*rect);
        }
        return true;
    }

    // The text is a snapshot of the lines passed in; an open debugger changes when this is called
    // again.
    void ShowDebugger(const std::vector<std::string>& lines) override {
        if (!EnsureCanvas()) return;
        if (!debugger_) BuildDebugger();
        debugger_->SetActive(true);
        std::string text;
        for (const auto& line : lines) text += line + "\n";
        debuggerText_->SetText(text);
    }

    bool DebuggerOpen() const override { return debugger_ && debugger_->ActiveSelf(); }

private:
    // Must succeed before anything is built, as every page and banner hangs from canvasRoot_.
    // Until a scene is active it returns false and leaves no state behind, so it can be asked
    // again at any time.
    bool EnsureCanvas() {
        if (canvasRoot_) return true;
        if (!Scenes::ActiveScene()) return false;  // nothing loaded yet: nowhere to draw
        RectTransform* root = RectTransform::Create("Ad Overlay");
        Canvas* canvas = root->Owner().AddComponent<Canvas>();
        canvas->SetSortOrder(kOverlaySortOrder);
        canvas->SetFitArea(Canvas::FitArea::WholeScreen);
        KeepAcrossLoads(&root->Owner());
        canvasRoot_ = root;
        return true;
    }

    // Sets title_, countdown_ and fullscreen_, which ShowFullscreen relies on. The texts given to
    // the first two here are replaced within that same call.
    void BuildFullscreen() {
        RectTransform* page = FillParent("Ad Fullscreen", canvasRoot_.Get());
        Panel(*page, Color(0.08f, 0.08f, 0.1f, 0.96f));
        // Tapping the ad itself is a click on the ad.
        Button* body = page->Owner().AddComponent<Button>();
        body->OnClick().AddListener([] { AdMediationService::Get().ClickShownAd(); });

        // Short enough for a phone on its side, with the countdown clear below it.
        RectTransform* card = Box("Ad Card", page, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 60}, {900, 700});
        // Not a raycast target, so a press on the card reaches the page behind it and still counts
        // as a click on the ad.
        Panel(*card, Color::Hex(0x3a86ff), 60)->SetRaycastTarget(false);
        RectTransform* title = Box("Ad Title", card, {0.5f, 1}, {0.5f, 1}, {0, -80}, {820, 160});
        title_ = Label(*title, "Ad", 110, Color::White(), true);
        RectTransform* note = Box("Ad Note", card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -60}, {800, 360});
        Label(*note, "This is where the ad network's ad would play.", 56, Color::White());
        RectTransform* countdown = Box("Ad Countdown", page, {0.5f, 0}, {0.5f, 0}, {0, 150}, {1000, 120});
        countdown_ = Label(*countdown, "", 64, Color::White(), true);
        // The button is there from the first frame, whatever the countdown says; an early press
        // reaches the service the same way as a late one. Its centre lies 110 units in from the
        // corner, which leaves a gap of 35.
        AddButton("Ad Close Button", page, {1, 1}, {-110, -110}, {150, 150}, "X",
                  [] { AdMediationService::Get().CloseShownAd(); });
        fullscreen_ = &page->Owner();
    }

    void BuildDebugger() {
        RectTransform* page = FillParent("Mediation Debugger", canvasRoot_.Get());
        Panel(*page, Color(1, 1, 1, 0.97f));
        RectTransform* title = Box("Mediation Debugger Title", page, {0.5f, 1}, {0.5f, 1}, {0, -60}, {1000, 120});
        Label(*title, "Mediation debugger", 72, Color::Black(), true);
        RectTransform* list = Box("Mediation Debugger Units", page, {0.5f, 1}, {0.5f, 1}, {0, -220}, {980, 1400});
        debuggerText_ = Label(*list, "", 44, Color::Black());
        debuggerText_->SetAlignment(TextAlignment::UpperLeft);
        // Closing hides the page, which turns DebuggerOpen false; the next ShowDebugger uses the
        // same page again.
        AddButton("Mediation Debugger Close Button", page, {0.5f, 0}, {0, 140}, {500, 150}, "CLOSE", [this] {
            if (debugger_) debugger_->SetActive(false);
        });
        debugger_ = &page->Owner();
    }

    Ref<RectTransform> canvasRoot_;
    Ref<SceneObject> fullscreen_;
    Ref<TextLabel> title_;
    Ref<TextLabel> countdown_;
    Ref<SceneObject> debugger_;
    Ref<TextLabel> debuggerText_;
    // The objects of the last ShowViewAds, including the strips of banners that have not loaded.
    std::vector<Ref<SceneObject>> banners_;
};

}  // namespace

// Needs no scene yet: the canvas is made when something is first shown.
std::unique_ptr<AdPresentation> CreateAdPresentation() { return std::make_unique<CanvasAdPresentation>(); }
