#include "content/privacy_ui_template.h"

#include "content/ui_widgets.h"
#include "platform/canvas.h"
#include "platform/log.h"
#include "platform/templates.h"
#include "publisher/QuenfallPrivacyManager.h"
#include "publisher/QuenfallPrivacyUIManager.h"

namespace {
using namespace ui_widgets;
namespace pal = ui_widgets::palette;
using QuenfallSDK::QuenfallPrivacyManager;
using QuenfallSDK::QuenfallPrivacyUIManager;

// Above every game canvas, below the ad overlay.
constexpr int kPrivacySortOrder = 500;
constexpr float kBodySize = 46;

const char* const kConsentText =
    "Convoy is free because it shows ads. To run the game and keep it fair we would like to use two kinds of data. "
    "You decide.\n\n"
    "<b>Personalised ads</b>\n"
    "Our ad partners receive your device's advertising ID and basic details (model, language, country) to choose ads "
    "that suit you and to count the ads you saw. Say no and you still see ads, just not personalised ones.\n\n"
    "<b>Game analytics</b>\n"
    "We note when a level starts, is won or is lost, under an ID made for this game only. It tells us which levels are "
    "too hard or too easy. We never sell it.\n\n"
    "You can change your mind at any time with the PRIVACY button on the start menu.";

const char* const kFixText =
    "You switched some tracking off. The game works the same either way.\n\n"
    "Keep your choice, or allow all to help us keep Convoy free.";

TextLabel* AddBody(RectTransform& rect, const std::string& text, float size, TextAlignment alignment) {
    TextLabel* label = rect.Owner().AddComponent<TextLabel>();
    label->SetText(text);
    label->SetFontSize(size);
    label->SetColor(pal::Ink);
    label->SetAlignment(alignment);
    label->SetWrapping(true);
    label->SetRichText(true);
    label->SetLineSpacing(1.1f);
    return label;
}

RectTransform* AddCard(const std::string& name, Transform* parent, Vec2 size, const std::string& title) {
    RectTransform* card = Place(name, parent, {0, 0}, size);
    AddPanel(*card, pal::Cream, 70, pal::Ink, 8);
    RectTransform* heading = Place(name + " Title", card, {0, -90}, {size.x - 120, 120}, {0.5f, 1.0f});
    TextLabel* label = AddLabel(*heading, name + " Title Text", title, 76, pal::Ink, false);
    label->SetWrapping(true);
    return card;
}

// Slides a switch's knob to the side of its state, so on and off read apart at a glance.
class SwitchKnob : public Behaviour {
public:
    SwitchKnob(Toggle* toggle, RectTransform* knob) : toggle_(toggle), knob_(knob) {}

protected:
    void OnFrame() override {
        if (toggle_ && knob_) knob_->SetAnchoredPosition({toggle_->IsOn() ? 48.0f : -48.0f, 0});
    }

private:
    Ref<Toggle> toggle_;
    Ref<RectTransform> knob_;
};

// An on/off switch: a rounded track that turns green while on, and a knob on the side of its state.
Toggle* AddSwitch(const std::string& name, RectTransform* parent, Vec2 position) {
    RectTransform* track = Place(name, parent, position, {200, 104});
    Image* trackImage = AddPanel(*track, Color::Hex(0xc9ccd6), 52, pal::Ink, 6);
    RectTransform* on = Fill(name + " On", track);
    Image* onImage = AddPanel(*on, pal::Leaf, 52, pal::LeafDark, 6);
    onImage->SetRaycastTarget(false);
    RectTransform* knob = Place(name + " Knob", track, {48, 0}, {80, 80});
    Image* knobImage = knob->Owner().AddComponent<Image>();
    knobImage->SetShape(ImageShape::Circle);
    knobImage->SetColor(pal::White);
    knobImage->SetRaycastTarget(false);
    Toggle* toggle = track->Owner().AddComponent<Toggle>();
    toggle->SetTargetGraphic(trackImage);
    toggle->SetCheckmark(onImage);
    track->Owner().AddComponent<SwitchKnob>(toggle, knob);
    return toggle;
}

// One row of the data-settings panel: what is collected and why, and its switch.
Toggle* AddChoiceRow(const std::string& name, RectTransform* card, float y, const std::string& title,
                     const std::string& explanation) {
    RectTransform* row = Place(name, card, {0, y}, {860, 340}, {0.5f, 1.0f});
    AddPanel(*row, pal::White, 40, Color::Hex(0xd8d2c4), 4)->SetRaycastTarget(false);
    RectTransform* heading = Place(name + " Title", row, {-110, 110}, {600, 80});
    AddBody(*heading, "<b>" + title + "</b>", 56, TextAlignment::MiddleLeft);
    RectTransform* body = Place(name + " Text", row, {-110, -40}, {600, 220});
    AddBody(*body, explanation, 40, TextAlignment::UpperLeft);
    return AddSwitch(name + " Switch", row, {320, 60});
}

void BuildPrivacyUi(SceneObject& root) {
    auto* ui = root.AddComponent<QuenfallPrivacyUIManager>();

    RectTransform* canvasRect = RectTransform::Create("Privacy Canvas", &root.GetTransform());
    Canvas* canvas = canvasRect->Owner().AddComponent<Canvas>();
    canvas->SetSortOrder(kPrivacySortOrder);

    // The backdrop catches every press, so nothing of the game underneath reacts while a panel is up.
    RectTransform* bg = Fill("BG", canvasRect);
    bg->Owner().AddComponent<Image>()->SetColor(Color(0.05f, 0.06f, 0.12f, 0.72f));

    ButtonStyle primary;
    primary.fontSize = 60;
    primary.cornerRadius = 60;
    ButtonStyle secondary = primary;
    secondary.face = pal::Sky;
    secondary.edge = pal::SkyDark;

    // ---- first-run consent form ----
    RectTransform* consent = AddCard("ConsentForm", canvasRect, {960, 1640}, "Your privacy");
    RectTransform* viewport = Place("ConsentForm Scroll", consent, {0, 60}, {840, 1040});
    viewport->Owner().AddComponent<Image>()->SetColor(Color(1, 1, 1, 0.6f));
    RectTransform* content = RectTransform::Create("ConsentForm Scroll Content", viewport);
    content->SetAnchors({0, 1}, {1, 1});
    content->SetPivot({0.5f, 1});
    content->SetAnchoredPosition({0, 0});
    content->SetSizeDelta({0, 1500});
    RectTransform* consentBody = Place("ConsentForm Text", content, {0, -20}, {780, 1460}, {0.5f, 1.0f});
    consentBody->SetPivot({0.5f, 1});
    AddBody(*consentBody, kConsentText, kBodySize, TextAlignment::UpperLeft);
    viewport->Owner().AddComponent<ScrollArea>()->SetContent(content);
    AddButton("AcceptButton", consent, {0, -560}, {760, 150}, "ACCEPT ALL", primary, ui, [ui] { ui->AcceptInitialConsent(); });
    AddButton("ChooseButton", consent, {0, -720}, {760, 130}, "LET ME CHOOSE", secondary, ui, [ui] { ui->OnOpenSettings(); });

    // ---- data settings ----
    RectTransform* settings = AddCard("ManageDataSettings", canvasRect, {960, 1380}, "Data settings");
    Toggle* analytics = AddChoiceRow("AnalyticsRow", settings, -390, "Game analytics",
                                     "When a level starts, is won or is lost, to balance the levels.");
    Toggle* advertising = AddChoiceRow("AdvertisingRow", settings, -760, "Personalised ads",
                                       "Your advertising ID and device details go to ad partners to pick and count ads.");
    AddButton("DoneButton", settings, {0, -540}, {760, 150}, "DONE", primary, ui, [ui] { ui->OnCloseSettings(); });

    // ---- some tracking refused ----
    RectTransform* fix = AddCard("FixSettings", canvasRect, {960, 1100}, "Some tracking is off");
    RectTransform* fixBody = Place("FixSettings Text", fix, {0, 90}, {820, 420});
    AddBody(*fixBody, kFixText, 50, TextAlignment::MiddleCenter);
    AddButton("KeepButton", fix, {0, -250}, {760, 150}, "KEEP MY CHOICE", primary, ui, [ui] { ui->OnSetFinalSettings(); });
    AddButton("AllowButton", fix, {0, -420}, {760, 130}, "ALLOW ALL", secondary, ui, [ui] { ui->OnAcceptTracking(); });

    ui->BG = &bg->Owner();
    ui->ConsentForm = &consent->Owner();
    ui->ManageDataSettings = &settings->Owner();
    ui->FixSettings = &fix->Owner();
    ui->analyticsToggle = analytics;
    ui->advertisingToggle = advertising;

    // Hidden until the privacy manager asks for a panel.
    for (RectTransform* panel : {bg, consent, settings, fix}) panel->Owner().SetActive(false);
}
}  // namespace

void RegisterPrivacyUiTemplate() { Templates::Register(QuenfallPrivacyUIManager::TemplatePath, BuildPrivacyUi); }

Button* AddPrivacySettingsButton(Transform* canvas) {
    ButtonStyle style;
    style.face = pal::White;
    style.edge = pal::Ink;
    style.text = pal::Ink;
    style.fontSize = 46;
    style.cornerRadius = 50;
    RectTransform* corner = Place("PrivacyButton Anchor", canvas, {0, 0}, {0, 0}, {0, 1});
    return AddButton("PrivacyButton", corner, {200, -90}, {320, 110}, "PRIVACY", style, nullptr, [] {
        if (QuenfallPrivacyManager* privacy = QuenfallPrivacyManager::Instance()) {
            privacy->ShowPrivacySettings();
        } else {
            Log::Error("The privacy settings cannot be shown: there is no privacy manager");
        }
    });
}
