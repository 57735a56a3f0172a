#include "content/privacy_ui_template.h"

#include <algorithm>
#include <cmath>

#include "content/ui_widgets.h"
#include "platform/canvas.h"
#include "platform/log.h"
#include "platform/templates.h"
#include "publisher/QuenfallPrivacyManager.h"
#include "publisher/QuenfallPrivacyUIManager.h"
#include "ui/ProgressKeepingLabel.h"

namespace {
using namespace ui_widgets;
namespace pal = ui_widgets::palette;
using QuenfallSDK::QuenfallPrivacyManager;
using QuenfallSDK::QuenfallPrivacyUIManager;

// Above every game canvas, below the ad overlay.
constexpr int kPrivacySortOrder = 500;
// Size and spacing also set the height of the consent form's text box, through `lineHeight` in
// `BuildPrivacyUi`.
constexpr float kBodySize = 46;
constexpr float kBodySpacing = 1.1f;

// The bold tags work because `AddBody` turns rich text on. The last paragraph quotes the label of
// the button made by `AddPrivacySettingsButton`, so the two have to change together.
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

// The two choices named here are the card's two buttons, KEEP MY CHOICE and ALLOW ALL.
const char* const kFixText =
    "You switched some tracking off. The game works the same either way.\n\n"
    "Keep your choice, or allow all to help us keep Convoy free.";

// Puts wrapped rich text on an existing rect, which sets the width the lines break at. A caller
// that wants a single line turns wrapping off on the returned label.
TextLabel* AddBody(RectTransform& rect, const std::string& text, float size, TextAlignment alignment) {
    TextLabel* label = rect.Owner().AddComponent<TextLabel>();
    label->SetText(text);
    label->SetFontSize(size);
    label->SetColor(pal::Ink);
    label->SetAlignment(alignment);
    label->SetWrapping(true);
    label->SetRichText(true);
    label->SetLineSpacing(kBodySpacing);
    return label;
}

RectTransform* AddCard(const std::string& name, Transform* parent, Vec2 size, const std::string& title,
                       RectTransform** titleRect = nullptr) {
    RectTransform* card = Place(name, parent, {0, 0}, size);
    AddPanel(*card, pal::Cream, 70, pal::Ink, 8);
    RectTransform* heading = Place(name + " Title", card, {0, -90}, {size.x - 120, 120}, {0.5f, 1.0f});
    // One line, drawn smaller if it would be wider than the card: a wrapped title would run
    // into the card's top edge.
    AddLabel(*heading, name + " Title Text", title, 76, pal::Ink, false)->SetShrinksToFit(true);
    if (titleRect) *titleRect = heading;
    return card;
}

// Sizes a scrolled text's content to the text, and shows that there is more of it: a scroll bar
// whose thumb is the share in view, and an arrow at the bottom while more lies below.
class ScrollHint : public Behaviour {
public:
    // The parts are kept as `Ref`s and fetched again on each frame. The thumb and the arrow may be
    // missing, but without the area, its content or the text nothing is updated.
    ScrollHint(ScrollArea* area, TextLabel* text, RectTransform* thumb, SceneObject* more)
        : area_(area), text_(text), thumb_(thumb), more_(more) {}

protected:
    void OnFrame() override {
        ScrollArea* area = area_.Get();
        TextLabel* text = text_.Get();
        RectTransform* content = area ? area->Content() : nullptr;
        RectTransform* viewport = area ? area->GetRectTransform() : nullptr;
        if (!content || !text || !viewport) return;
        // Wrapping changes with the drawn size only: measure again when that changes.
        const float pixels = viewport->ScreenRect().width;
        // The start value of -1 matches no real width, so the first frame measures. A text
        // replaced later at an unchanged width would keep its old height.
        if (pixels != measuredAt_) {
            measuredAt_ = pixels;
            // Padding counts twice, above and below the text.
            const float height = text->PreferredHeight() + kPadding * 2;
            if (content->SizeDelta().y != height) content->SetSizeDelta({content->SizeDelta().x, height});
        }
        const float viewHeight = viewport->Size().y;
        // Taking the larger height keeps `shown` at 1 or less, so a short text gives a thumb as
        // long as its track.
        const float contentHeight = std::max(content->Size().y, viewHeight);
        const float shown = viewHeight / contentHeight;
        const float position = area->VerticalNormalizedPosition();
        if (RectTransform* thumb = thumb_.Get(); thumb && thumb->ParentRect()) {
            const float track = thumb->ParentRect()->Size().y;
            const float length = track * shown;
            thumb->SetSizeDelta({thumb->SizeDelta().x, length});
            // Position 1 is the top and 0 the bottom. With a track of 800, half the text in view
            // and position 0.25, the thumb is 400 long and sits 400 * 0.75 = 300 below the track's
            // top.
            thumb->SetAnchoredPosition({thumb->AnchoredPosition().x, -(track - length) * (1.0f - position)});
        }
        if (SceneObject* more = more_.Get()) {
            // The small margin hides the arrow when the text is practically at its end, even if
            // scrolling stops just short of 0.
            const bool below = shown < 1.0f && position > 0.01f;
            if (more->ActiveSelf() != below) more->SetActive(below);
        }
    }

private:
    // Equals the 20 units by which `BuildPrivacyUi` drops the consent text below the content's
    // top; change both together.
    static constexpr float kPadding = 20;
    Ref<ScrollArea> area_;
    Ref<TextLabel> text_;
    Ref<RectTransform> thumb_;
    Ref<SceneObject> more_;
    float measuredAt_ = -1;
};

// One row of the data-settings panel: what is collected and why, and its switch.
Toggle* AddChoiceRow(const std::string& name, RectTransform* card, float y, const std::string& title,
                     const std::string& explanation) {
    RectTransform* row = Place(name, card, {0, y}, {860, 340}, {0.5f, 1.0f});
    AddPanel(*row, pal::White, 40, Color::Hex(0xd8d2c4), 4)->SetRaycastTarget(false);
    RectTransform* heading = Place(name + " Title", row, {-110, 110}, {600, 80});
    AddBody(*heading, "<b>" + title + "</b>", 56, TextAlignment::MiddleLeft);
    RectTransform* body = Place(name + " Text", row, {-110, -40}, {600, 220});
    AddBody(*body, explanation, kLeastText, TextAlignment::UpperLeft);
    return AddSwitch(name + " Switch", row, {310, 60});
}

// Where a privacy card's parts stand upright (a phone) and turned (a phone on its side, where the
// upright card would not fit): the card's size and, for each part, its place and size.
struct CardPart {
    Ref<RectTransform> rect;
    Vec2 tallAt, tallSize, wideAt, wideSize;
};

// Lays a card out for its room: upright while the room is tall enough for `tall` (and `tallLift`
// above it, the card's offset from the middle), side by side otherwise; then fits it to the room.
void ArrangeCard(RectTransform* card, Vec2 tall, float tallLift, Vec2 wide, std::vector<CardPart> parts) {
    Ref<RectTransform> cardRef(card);
    ArrangeForRoom(*card, [cardRef, tall, tallLift, wide, parts](Vec2 room) {
        RectTransform* c = cardRef.Get();
        if (!c) return;
        const bool sideways = IsWide(room, tall.y + std::abs(tallLift) * 2 + 40);
        const Vec2 size = sideways ? wide : tall;
        c->SetSizeDelta(size);
        c->SetAnchoredPosition({0, sideways ? 0.0f : tallLift});
        for (const CardPart& part : parts) {
            if (RectTransform* r = part.rect.Get()) {
                r->SetSizeDelta(sideways ? part.wideSize : part.tallSize);
                r->SetAnchoredPosition(sideways ? part.wideAt : part.tallAt);
            }
        }
        FitToRoom(*c, {size.x, size.y + (sideways ? 0.0f : std::abs(tallLift) * 2)}, room);
    });
}

void BuildPrivacyUi(SceneObject& root) {
    auto* ui = root.AddComponent<QuenfallPrivacyUIManager>();

    RectTransform* canvasRect = RectTransform::Create("Privacy Canvas", &root.GetTransform());
    Canvas* canvas = canvasRect->Owner().AddComponent<Canvas>();
    canvas->SetSortOrder(kPrivacySortOrder);

    // The backdrop catches every press, so nothing of the game underneath reacts while a panel is up.
    RectTransform* bg = Fill("BG", canvasRect);
    bg->Owner().AddComponent<Image>()->SetColor(Color(0.05f, 0.06f, 0.12f, 0.72f));
    RectTransform* safe = &canvas->SafeArea();

    ButtonStyle primary;
    primary.fontSize = 60;
    primary.cornerRadius = 60;
    ButtonStyle secondary = primary;
    secondary.face = pal::Sky;
    secondary.edge = pal::SkyDark;

    // ---- first-run consent form ----
    // Upright, clear of the start menu's title and its top corner, whatever the screen's shape:
    // nothing of them peeks out beside the card's rounded corners. Turned, the text takes the
    // left and the buttons the right.
    const Vec2 consentTall{960, 1460}, consentWide{1660, 850};
    RectTransform* consentTitle = nullptr;
    RectTransform* consent = AddCard("ConsentForm", safe, consentTall, "Your privacy", &consentTitle);
    // The text box shows a whole number of lines at rest: none is cut through the middle.
    const float lineHeight = 1.17f * kBodySize * kBodySpacing;
    const float tallView = std::floor(20 + 14 * lineHeight), wideView = std::floor(20 + 10 * lineHeight);
    const float tallTop = 565, wideTop = 265;
    const float wideX = -380;  // the text column's middle, turned
    RectTransform* viewport = Place("ConsentForm Scroll", consent, {0, tallTop - tallView * 0.5f}, {840, tallView});
    viewport->Owner().AddComponent<Image>()->SetColor(Color(1, 1, 1, 0.6f));
    RectTransform* content = RectTransform::Create("ConsentForm Scroll Content", viewport);
    content->SetAnchors({0, 1}, {1, 1});
    content->SetPivot({0.5f, 1});
    content->SetAnchoredPosition({0, 0});
    content->SetSizeDelta({0, 1500});
    RectTransform* consentBody = Place("ConsentForm Text", content, {-10, -20}, {760, 1460}, {0.5f, 1.0f});
    consentBody->SetPivot({0.5f, 1});
    TextLabel* consentText = AddBody(*consentBody, kConsentText, kBodySize, TextAlignment::UpperLeft);
    ScrollArea* scroll = viewport->Owner().AddComponent<ScrollArea>();
    scroll->SetContent(content);
    RectTransform* bar = Place("ConsentForm Scroll Bar", viewport, {-16, 0}, {12, 0}, {1, 0.5f});
    bar->SetAnchors({1, 0}, {1, 1});
    bar->SetSizeDelta({12, -24});
    AddPanel(*bar, Color::Hex(0xe6dfd0), 6, pal::Ink, 0)->SetRaycastTarget(false);
    RectTransform* thumb = Place("ConsentForm Scroll Thumb", bar, {0, 0}, {12, 200}, {0.5f, 1});
    thumb->SetPivot({0.5f, 1});
    AddPanel(*thumb, Color::Hex(0x8a8fa6), 6, pal::Ink, 0)->SetRaycastTarget(false);
    // Under the text while more of it lies below.
    RectTransform* more = Place("ConsentForm More", consent, {0, tallTop - tallView - 37}, {600, 56});
    RectTransform* arrow = Place("ConsentForm More Arrow", more, {-200, 0}, {34, 40});
    arrow->SetLocalEulerAngles({0, 0, -90});
    Image* arrowImage = arrow->Owner().AddComponent<Image>();
    arrowImage->SetShape(ImageShape::Arrow);
    arrowImage->SetColor(pal::Sky);
    arrowImage->SetRaycastTarget(false);
    RectTransform* moreText = Place("ConsentForm More Text", more, {30, 0}, {420, 56});
    TextLabel* moreLabel = AddBody(*moreText, "<b>Scroll to read on</b>", kLeastText, TextAlignment::MiddleCenter);
    moreLabel->SetColor(pal::SkyDark);
    moreLabel->SetWrapping(false);
    viewport->Owner().AddComponent<ScrollHint>(scroll, consentText, thumb, &more->Owner());
    Button* accept = AddButton("AcceptButton", consent, {0, -440}, {760, 150}, "ACCEPT ALL", primary, ui,
                               [ui] { ui->AcceptInitialConsent(); });
    Button* choose = AddButton("ChooseButton", consent, {0, -625}, {760, 150}, "LET ME CHOOSE", secondary, ui,
                               [ui] { ui->OnOpenSettings(); });
    // Upright the text box shows as many whole lines as the room leaves (up to fourteen), the
    // buttons under it; turned, ten lines beside the buttons.
    Ref<RectTransform> consentRef(consent), titleRef(consentTitle), viewRef(viewport), bodyRef(consentBody), moreRef(more);
    Ref<RectTransform> acceptRef(RectTransform::Of(accept->Owner())), chooseRef(RectTransform::Of(choose->Owner()));
    ArrangeForRoom(*consent, [=](Vec2 room) {
        RectTransform* c = consentRef.Get();
        if (!c || !titleRef || !viewRef || !bodyRef || !moreRef || !acceptRef || !chooseRef) return;
        constexpr float kLift = 90, kMargin = 40;
        constexpr int kMostLines = 14, kFewestLines = 6;
        const bool sideways = IsWide(room, consentTall.y + 2 * kLift + kMargin);
        if (sideways) {
            c->SetSizeDelta(consentWide);
            c->SetAnchoredPosition({0, 0});
            titleRef->SetSizeDelta({consentWide.x - 120, 120});
            titleRef->SetAnchoredPosition({0, -85});
            viewRef->SetSizeDelta({820, wideView});
            viewRef->SetAnchoredPosition({wideX, wideTop - wideView * 0.5f});
            bodyRef->SetSizeDelta({740, 1460});
            moreRef->SetAnchoredPosition({wideX, wideTop - wideView - 37});
            acceptRef->SetAnchoredPosition({440, 60});
            chooseRef->SetAnchoredPosition({440, -150});
            for (RectTransform* b : {acceptRef.Get(), chooseRef.Get()}) b->SetSizeDelta({640, 150});
            FitToRoom(*c, consentWide, room);
            return;
        }
        const int lines = std::clamp(int((room.y - 2 * kLift - kMargin - (consentTall.y - tallView)) / lineHeight) + kMostLines - 14,
                                     kFewestLines, kMostLines);
        const float view = std::floor(20 + lines * lineHeight);
        const float height = consentTall.y - (tallView - view);
        const float top = height * 0.5f - (consentTall.y * 0.5f - tallTop);
        c->SetSizeDelta({consentTall.x, height});
        c->SetAnchoredPosition({0, -kLift});
        titleRef->SetSizeDelta({consentTall.x - 120, 120});
        titleRef->SetAnchoredPosition({0, -90});
        viewRef->SetSizeDelta({840, view});
        viewRef->SetAnchoredPosition({0, top - view * 0.5f});
        bodyRef->SetSizeDelta({760, 1460});
        moreRef->SetAnchoredPosition({0, top - view - 37});
        // The buttons keep their places from the card's foot.
        acceptRef->SetAnchoredPosition({0, -height * 0.5f + 290});
        chooseRef->SetAnchoredPosition({0, -height * 0.5f + 105});
        for (RectTransform* b : {acceptRef.Get(), chooseRef.Get()}) b->SetSizeDelta({760, 150});
        FitToRoom(*c, {consentTall.x, height + 2 * kLift}, room);
    });

    // ---- data settings ----
    // Upright the two choices stand one above the other; turned, side by side.
    const Vec2 settingsTall{960, 1380}, settingsWide{1660, 760};
    RectTransform* settingsTitle = nullptr;
    RectTransform* settings = AddCard("ManageDataSettings", safe, settingsTall, "Data settings", &settingsTitle);
    Toggle* analytics = AddChoiceRow("AnalyticsRow", settings, -390, "Game analytics",
                                     "When a level starts, is won or is lost, to balance the levels.");
    Toggle* advertising = AddChoiceRow("AdvertisingRow", settings, -760, "Personalised ads",
                                       "Your advertising ID and device details go to ad partners to pick and count ads.");
    Button* done = AddButton("DoneButton", settings, {0, -540}, {760, 150}, "DONE", primary, ui, [ui] { ui->OnCloseSettings(); });
    // Whether the browser keeps the progress (nothing on the desktop): upright between the rows and
    // DONE, turned beside DONE.
    RectTransform* keeping = Place("KeepingLine", settings, {0, -1040}, {860, 130}, {0.5f, 1.0f});
    TextLabel* keepingText = AddBody(*keeping, "", kLeastText, TextAlignment::MiddleCenter);
    settings->Owner().AddComponent<ProgressKeepingLabel>()->SetText(keepingText);
    // Side by side the rows are narrower, their text too.
    const Vec2 row{860, 340}, wideRow{800, 340};
    std::vector<CardPart> settingsParts = {
        {settingsTitle, {0, -90}, {settingsTall.x - 120, 120}, {0, -85}, {settingsWide.x - 120, 120}},
        {RectTransform::Of(*analytics->Owner().Parent()), {0, -390}, row, {-410, -340}, wideRow},
        {RectTransform::Of(*advertising->Owner().Parent()), {0, -760}, row, {410, -340}, wideRow},
        {RectTransform::Of(done->Owner()), {0, -540}, {760, 150}, {0, -260}, {760, 150}},
        {keeping, {0, -1040}, {860, 130}, {615, -640}, {410, 190}}};
    for (Toggle* choice : {analytics, advertising}) {
        RectTransform* rowRect = RectTransform::Of(*choice->Owner().Parent());
        for (Transform* child : rowRect->Owner().GetTransform().Children()) {
            RectTransform* part = RectTransform::Of(child->Owner());
            if (!part) continue;
            const bool isSwitch = &child->Owner() == &choice->Owner();
            const Vec2 at = part->AnchoredPosition(), size = part->SizeDelta();
            settingsParts.push_back({part, at, size, isSwitch ? Vec2(285, at.y) : Vec2(-90, at.y),
                                     isSwitch ? size : Vec2(560, size.y)});
        }
    }
    ArrangeCard(settings, settingsTall, 0, settingsWide, settingsParts);

    // ---- some tracking refused ----
    const Vec2 fixTall{960, 1100}, fixWide{1660, 700};
    RectTransform* fixTitle = nullptr;
    RectTransform* fix = AddCard("FixSettings", safe, fixTall, "Some tracking is off", &fixTitle);
    RectTransform* fixBody = Place("FixSettings Text", fix, {0, 90}, {820, 420});
    AddBody(*fixBody, kFixText, 50, TextAlignment::MiddleCenter);
    Button* keep = AddButton("KeepButton", fix, {0, -250}, {760, 150}, "KEEP MY CHOICE", primary, ui,
                             [ui] { ui->OnSetFinalSettings(); });
    Button* allow = AddButton("AllowButton", fix, {0, -420}, {760, 150}, "ALLOW ALL", secondary, ui,
                              [ui] { ui->OnAcceptTracking(); });
    ArrangeCard(fix, fixTall, 0, fixWide,
                {{fixTitle, {0, -90}, {fixTall.x - 120, 120}, {0, -85}, {fixWide.x - 120, 120}},
                 {fixBody, {0, 90}, {820, 420}, {-400, -40}, {760, 420}},
                 {RectTransform::Of(keep->Owner()), {0, -250}, {760, 150}, {420, 60}, {720, 150}},
                 {RectTransform::Of(allow->Owner()), {0, -420}, {760, 150}, {420, -130}, {720, 150}}});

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
    style.fontSize = 50;
    style.cornerRadius = 60;
    RectTransform* corner = Place("PrivacyButton Anchor", canvas, {0, 0}, {0, 0}, {0, 1});
    return AddButton("PrivacyButton", corner, {200, -105}, {320, kLeastControl}, "PRIVACY", style, nullptr, [] {
        if (QuenfallPrivacyManager* privacy = QuenfallPrivacyManager::Instance()) {
            privacy->ShowPrivacySettings();
        } else {
            Log::Error("The privacy settings cannot be shown: there is no privacy manager");
        }
    });
}
