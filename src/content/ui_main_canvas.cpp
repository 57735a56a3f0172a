#include "content/ui_main_canvas.h"

#include <initializer_list>
#include <memory>
#include <vector>

#include "content/ui_diamond_balance.h"
#include "content/ui_offers.h"
#include "content/ui_widgets.h"
#include "platform/application.h"
#include "platform/canvas.h"
#include "platform/effects.h"
#include "platform/rendering.h"
#include "platform/templates.h"
#include "ui/DiamondBalance.h"
#include "ui/FailMenu.h"
#include "ui/InGameUI.h"
#include "ui/PauseMenu.h"
#include "ui/UIcontroller.h"
#include "ui/UIeffects.h"
#include "ui/WinMenu.h"

namespace {
using namespace ui_widgets;
namespace pal = ui_widgets::palette;

constexpr Vec2 kPanelSize{900, 1180};
// A card with its ribbon standing out above it, kept centred.
constexpr Vec2 kCardExtent{900, 1330};
// On a short, wide screen: the card's parts side by side, the buttons along its bottom.
constexpr Vec2 kWidePanelSize{1500, 760};
constexpr Vec2 kWideCardExtent{1500, 910};

// On a short, wide screen the fail card's buttons share one row: TRY AGAIN moves aside while the
// skip offer stands beside it. Upright the offer stands above it and it never moves.
struct CardRow {
    bool wide = false;
    bool offerShown = false;
    Ref<RectTransform> beside;
    void Place() {
        if (RectTransform* r = beside.Get()) r->SetAnchoredPosition({wide && offerShown ? 330.0f : 0.0f, r->AnchoredPosition().y});
    }
};

// Where a card's part stands upright (as built) and on a short, wide screen.
struct CardSpot {
    Ref<RectTransform> rect;
    Vec2 tallAt, tallSize, wideAt, wideSize;
    bool keepX = false;  // the part's own offer moves it sideways
};

RectTransform* PartOf(RectTransform& card, const std::string& name) {
    for (RectTransform* r : card.Owner().GetComponentsInChildren<RectTransform>()) {
        if (r->Owner().Name() == name) return r;
    }
    return nullptr;
}

// The parts named, with their wide places: `at` and `size` (size 0: as upright).
struct WidePlace {
    const char* name;
    Vec2 at;
    Vec2 size{0, 0};
    bool keepX = false;
};
void AddSpots(RectTransform& card, std::initializer_list<WidePlace> places, std::vector<CardSpot>& out) {
    for (const WidePlace& p : places) {
        RectTransform* r = PartOf(card, p.name);
        if (!r) continue;
        const Vec2 size = p.size.x > 0 ? p.size : r->SizeDelta();
        out.push_back({Ref<RectTransform>(r), r->AnchoredPosition(), r->SizeDelta(), p.at, size, p.keepX});
    }
}

// A menu's card: the cream panel with a coloured ribbon across its top edge carrying the title.
RectTransform* BuildCard(const std::string& name, Transform* parent, Vec2 restingPlace, const std::string& title,
                         Color ribbon, Color ribbonEdge) {
    RectTransform* card = Place(name, parent, restingPlace, kPanelSize);
    AddPanel(*card, pal::Cream, 90, pal::Ink, 10);
    // Positions inside a card are offsets from its centre, so its top edge is at y = 590. The
    // ribbon is centred at 580 and 170 high, covering 495 to 665: card content has to stay below
    // 495.
    RectTransform* band = Place(name + " Ribbon", card, {0, kPanelSize.y * 0.5f - 10}, {720, 170});
    AddPanel(*band, ribbon, 60, ribbonEdge, 10);
    AddLabel(*band, name + " Title", title, 96, pal::White);
    return card;
}

// Returns the number's label so the caller can hand it to its menu; the "1" is a starting text.
// Here y is the centre of the number and the caption sits 150 higher: the win card passes 260, so
// its caption is centred at 410 and ends at 455, under the ribbon.
TextLabel* BuildLevelLine(RectTransform& card, const std::string& name, float y, Color numberColor) {
    RectTransform* caption = Place(name + " Caption", &card, {0, y + 150}, {700, 90});
    AddLabel(*caption, name + " Caption Text", "LEVEL", 70, pal::Ink, false);
    RectTransform* number = Place(name + " Number", &card, {0, y}, {700, 220});
    return AddLabel(*number, name + " Number Text", "1", 200, numberColor);
}

void BuildWinMenu(Transform* parent, WinMenu*& menu) {
    RectTransform* card = BuildCard("WinMenu", parent, {0, kWinMenuRestY}, "YOU WIN!", pal::Sun, pal::Tangerine);
    menu = card->Owner().AddComponent<WinMenu>();
    menu->SetLevelText(BuildLevelLine(*card, "WinLevel", 260, pal::Tangerine));
    RectTransform* done = Place("WinCompleted", card, {0, 20}, {760, 110});
    AddLabel(*done, "WinCompletedText", "COMPLETED", 96, pal::Leaf);

    // What this level earned: the diamonds picked up on the road and those the passengers paid.
    RectTransform* earned = Place("WinDiamonds", card, {0, -175}, {440, 150});
    AddPanel(*earned, Color::Hex(0xe3efff), 75, pal::Sky, 8)->SetRaycastTarget(false);
    RectTransform* gem = Place("WinDiamondsIcon", earned, {-130, 4}, {110, 110});
    Image* image = gem->Owner().AddComponent<Image>();
    image->SetShape(ImageShape::Diamond);
    image->SetColor(pal::Sky);
    image->SetRaycastTarget(false);
    RectTransform* count = Place("WinDiamondsCount", earned, {55, 0}, {250, 130});
    TextLabel* countText = AddLabel(*count, "WinDiamondsCountText", "+0", 96, pal::SkyDark, false);
    countText->SetShrinksToFit(true);
    menu->SetDiamondsText(countText);
    ButtonStyle next;
    Button* nextButton =
        AddButton("NextLevelButton", card, {0, -410}, {660, 180}, "NEXT LEVEL", next, menu, [menu] { menu->NextLevel(); });

    // While an ad is ready the diamonds can be tripled for it: the offer takes the left of the
    // button row and the next-level button, now the refusal, the right.
    ButtonStyle triple;
    triple.face = pal::Sun;
    triple.edge = pal::Tangerine;
    triple.fontSize = 58;
    Ref<RectTransform> nextRect(RectTransform::Of(nextButton->Owner()));
    Ref<TextLabel> nextCaption(ButtonCaption(*nextButton));
    if (nextCaption) nextCaption->SetShrinksToFit(true);
    AddRewardedOffer("TripleDiamondsButton", card, {-205, -410}, {450, 180}, "\u00d73 DIAMONDS", triple, card->Owner(),
                     {QuenfallSDK::RewardedVideoAdType::ExtraCoins, [menu] { return menu->CanTriple(); },
                      [menu] { menu->TripleDiamonds(); },
                      [nextRect, nextCaption](bool shown) {
                          if (RectTransform* rect = nextRect.Get()) {
                              rect->SetAnchoredPosition({shown ? 235.0f : 0.0f, rect->AnchoredPosition().y});
                              rect->SetSizeDelta({shown ? 350.0f : 660.0f, 180});
                          }
                          if (TextLabel* caption = nextCaption.Get()) caption->SetText(shown ? "NO THANKS" : "NEXT LEVEL");
                      }});
}

void BuildFailMenu(Transform* parent, FailMenu*& menu, std::shared_ptr<CardRow> row) {
    RectTransform* card = BuildCard("FailMenu", parent, {0, kFailMenuRestY}, "OOPS!", pal::Berry, pal::BerryDark);
    menu = card->Owner().AddComponent<FailMenu>();
    RectTransform* lost = Place("FailText", card, {0, 330}, {780, 120});
    AddLabel(*lost, "FailTextLabel", "LEVEL FAILED", 96, pal::Ink, false);
    RectTransform* hint = Place("FailHint", card, {0, 220}, {780, 80});
    AddLabel(*hint, "FailHintLabel", "Mind the obstacles!", 58, Color::Hex(0x6c6f86), false);

    RectTransform* circle = Place("FailIconDisc", card, {0, 20}, {240, 240});
    Image* disc = circle->Owner().AddComponent<Image>();
    disc->SetShape(ImageShape::Circle);
    disc->SetColor(Color::Hex(0xffe1e8));
    disc->SetOutline(pal::Berry, 10);
    disc->SetRaycastTarget(false);
    RectTransform* icon = Place("FailIcon", circle, {0, 0}, {140, 140});
    Image* mark = icon->Owner().AddComponent<Image>();
    mark->SetShape(ImageShape::Restart);
    mark->SetColor(pal::Berry);
    mark->SetRaycastTarget(false);

    ButtonStyle retry;
    retry.face = pal::Berry;
    retry.edge = pal::BerryDark;
    Button* tryAgain =
        AddButton("TryAgainButton", card, {0, -410}, {660, 180}, "TRY AGAIN", retry, menu, [menu] { menu->Restart(); });
    row->beside = RectTransform::Of(tryAgain->Owner());

    // A level lost twice in a row may be skipped for an ad.
    ButtonStyle skip;
    skip.face = pal::Sky;
    skip.edge = pal::SkyDark;
    skip.fontSize = 56;
    AddRewardedOffer("SkipLevelButton", card, {0, -215}, {540, 170}, "SKIP LEVEL", skip, card->Owner(),
                     {QuenfallSDK::RewardedVideoAdType::SkipLevel, [menu] { return menu->CanSkip(); },
                      [menu] { menu->SkipLevel(); }, [row](bool shown) {
                          row->offerShown = shown;
                          row->Place();
                      }});
}

void BuildPauseMenu(Transform* parent, PauseMenu*& menu) {
    RectTransform* card = BuildCard("PauseMenu", parent, {kPauseMenuRestX, 0}, "PAUSED", pal::Sky, pal::SkyDark);
    menu = card->Owner().AddComponent<PauseMenu>();
    menu->SetLevelText(BuildLevelLine(*card, "PauseLevel", 200, pal::Sky));
    ButtonStyle resume;
    ButtonStyle home;
    home.face = pal::Sun;
    home.edge = pal::Tangerine;
    // A page is closed with its tab, so only a program that can end itself offers to quit.
    if (!Application::CanQuit()) {
        AddButton("ResumeButton", card, {0, -150}, {660, 180}, "RESUME", resume, menu, [menu] { menu->Resume(); });
        AddButton("MainMenuButton", card, {0, -390}, {660, 180}, "MAIN MENU", home, menu, [menu] { menu->MainMenu(); });
        return;
    }
    AddButton("ResumeButton", card, {0, -10}, {660, 170}, "RESUME", resume, menu, [menu] { menu->Resume(); });
    AddButton("MainMenuButton", card, {0, -200}, {660, 170}, "MAIN MENU", home, menu, [menu] { menu->MainMenu(); });
    ButtonStyle quit;
    quit.face = pal::Berry;
    quit.edge = pal::BerryDark;
    AddButton("QuitButton", card, {0, -390}, {660, 170}, "QUIT", quit, menu, [menu] { menu->Quit(); });
}

// A level number inside a ring: it keeps clear of the ring however many digits it has.
TextLabel* AddBadgeNumber(RectTransform& badge, const std::string& name, Color color, bool shadow) {
    // Narrower than the ring's inside: the digits' corners stay off the ring where it curves in.
    RectTransform* box = Place(name + " Box", &badge, {0, 0}, {88, 150});
    TextLabel* label = AddLabel(*box, name, "1", 74, color, shadow);
    label->SetShrinksToFit(true);
    return label;
}

// A small "PERFECT!"-style burst of text in a rounded badge; the HUD shakes and punches it.
void RegisterPerfectTemplates(std::vector<Template>& out) {
    struct Variant {
        const char* path;
        const char* text;
        Color face;
        Color edge;
    };
    const Variant variants[] = {
        {"UI/Perfect", "PERFECT!", pal::Sun, pal::Tangerine},
        {"UI/Awesome", "AWESOME!", pal::Leaf, pal::LeafDark},
        {"UI/Great", "GREAT!", pal::Sky, pal::SkyDark},
    };
    for (const Variant& v : variants) {
        // A path that is already registered is looked up instead, so building the canvas again
        // reuses the template. The build function holds its own copy of v, which stays valid after
        // the loop has moved on.
        Template found = Templates::Exists(v.path) ? Templates::Find(v.path) : Templates::Register(v.path, [v](SceneObject& root) {
            RectTransform* badge = Place("Badge", &root.GetTransform(), {0, 0}, {620, 170});
            AddPanel(*badge, v.face, 85, v.edge, 10);
            AddLabel(*badge, "BadgeText", v.text, 104, pal::White);
        });
        out.push_back(found);
    }
}

void BuildHud(RectTransform& parent, InGameUI*& hud, SceneObject*& root) {
    RectTransform* hudRect = Fill("InGameUI", &parent);
    root = &hudRect->Owner();
    hud = root->AddComponent<InGameUI>();

    const Vec2 top{0.5f, 1.0f};
    RectTransform* current = Place("LevelBadge", hudRect, {-390, -170}, {150, 150}, top);
    Image* currentDisc = current->Owner().AddComponent<Image>();
    currentDisc->SetShape(ImageShape::Circle);
    currentDisc->SetColor(pal::Sun);
    currentDisc->SetOutline(pal::Tangerine, 10);
    currentDisc->SetRaycastTarget(false);
    hud->SetLevelText(AddBadgeNumber(*current, "LevelText", pal::White, true));

    RectTransform* next = Place("NextLevelBadge", hudRect, {390, -170}, {150, 150}, top);
    Image* nextDisc = next->Owner().AddComponent<Image>();
    nextDisc->SetShape(ImageShape::Circle);
    nextDisc->SetColor(pal::White);
    nextDisc->SetOutline(pal::Tangerine, 10);
    nextDisc->SetRaycastTarget(false);
    hud->SetNextlevelText(AddBadgeNumber(*next, "NextLevelText", pal::Tangerine, false));

    RectTransform* bar = Place("Progressbar", hudRect, {0, -170}, {600, 60}, top);
    // Solid, so the road's lane marks never show through the part still to go.
    Image* track = AddPanel(*bar, Color::Hex(0x4a4e69), 30, pal::White, 7);
    track->SetRaycastTarget(false);
    RectTransform* fill = Fill("Fill", bar);
    AddPanel(*fill, pal::Leaf, 30, pal::White, 7)->SetRaycastTarget(false);
    Slider* slider = bar->Owner().AddComponent<Slider>();
    slider->SetRange(0, 1);
    slider->SetFillRect(fill);
    slider->SetInteractable(false);
    // A progress bar is never pressed: the faded look of a switched-off control would let the
    // road show through its track.
    slider->SetTints(pal::White, pal::White, pal::White);
    hud->SetProgressbar(slider);
    AddDiamondBalance("HudBalance", hudRect, {0, -265}, top, 90);

    // While a level is played the arrows and Space are the car's and Escape pauses: Tab never
    // stops at these two.
    AddIconButton("PauseButton", hudRect, {115, -350}, kLeastControl, ImageShape::Pause, pal::Sky, pal::SkyDark, hud,
                  [hud] { hud->Pause(); }, {0, 1})
        ->SetReachableByKeys(false);
    AddIconButton("RestartButton", hudRect, {-115, -350}, kLeastControl, ImageShape::Restart, pal::Tangerine, Color::Hex(0xc2410c),
                  hud, [hud] { hud->Restart(); }, {1, 1})
        ->SetReachableByKeys(false);

    RectTransform* perfectAnchor = Place("PerfectRect", hudRect, {0, 380}, {10, 10});
    hud->SetPerfectRect(perfectAnchor);
    std::vector<Template> perfects;
    RegisterPerfectTemplates(perfects);
    hud->SetPerfects(perfects);
}

// Keeps the confetti in front of whatever camera the game looks through.
class ConfettiRig : public Behaviour {
protected:
    // Each frame moves the holder 7 units ahead of the camera and 3.2 up, then copies the camera's
    // rotation. The bursts are the holder's children, so their offsets of -2.2, 0 and 2.2 run
    // across the view whichever way it faces. With no main camera the holder stays where it was.
    void OnFrame() override {
        Camera* camera = Camera::Main();
        if (!camera) return;
        Transform& eye = camera->GetTransform();
        GetTransform().SetPosition(eye.Position() + eye.Forward() * 7.0f + eye.Up() * 3.2f);
        GetTransform().SetRotation(eye.Rotation());
    }
};

UIeffects* BuildConfetti(Scene& scene) {
    SceneObject* holder = scene.CreateObject("UIeffects");
    UIeffects* effects = holder->AddComponent<UIeffects>();
    holder->AddComponent<ConfettiRig>();
    for (float x : {-2.2f, 0.0f, 2.2f}) {
        SceneObject* burst = SceneObject::Create("Confetti", &holder->GetTransform());
        burst->GetTransform().SetLocalPosition({x, 0, 0});
        AddParticlePreset(*burst, ParticlePreset::Confetti);
        // The win menu's backdrop and panel would dull it: it is a screen effect, over the menus.
        burst->GetComponent<ParticleRenderer>()->overCanvas = true;
    }
    return effects;
}
}  // namespace

MainCanvas BuildMainCanvas(Scene& scene) {
    RectTransform* canvasRect = RectTransform::Create("Canvas");

    Canvas* canvas = canvasRect->Owner().AddComponent<Canvas>();
    // Above the level scenes' own canvases (the tutorial hand, the finish's diamonds): a menu covers them.
    canvas->SetSortOrder(10);

    // The HUD and the menus live in the safe area, clear of the banner.
    RectTransform* uiRect = Fill("UI", &canvas->SafeArea());
    InGameUI* hud = nullptr;
    SceneObject* hudRoot = nullptr;
    BuildHud(*uiRect, hud, hudRoot);

    // Reaching well past the safe area, it dims the strip beside a narrow banner too.
    RectTransform* backdrop = Fill("BackGround", uiRect);
    backdrop->SetSizeDelta({4000, 4000});
    backdrop->Owner().AddComponent<Image>()->SetColor(Color(0.06f, 0.07f, 0.14f, 0.45f));
    // Over an open menu the total stays in view: the win menu's offer changes it.
    Ref<RectTransform> balance(RectTransform::Of(AddDiamondBalance("MenuBalance", backdrop, {0, 810}, {0.5f, 0.5f}, 100)->Owner()));

    WinMenu* win = nullptr;
    FailMenu* fail = nullptr;
    PauseMenu* pause = nullptr;
    auto failRow = std::make_shared<CardRow>();
    BuildWinMenu(uiRect, win);
    BuildFailMenu(uiRect, fail, failRow);
    BuildPauseMenu(uiRect, pause);
    // On a short screen the cards come smaller, as far as their buttons and text allow; where even
    // that is too tall and the screen is wide, their parts stand side by side. The total moves to
    // the top corner, beside the card instead of over it.
    std::vector<Ref<RectTransform>> cards;
    for (MenuPanel* panel : std::initializer_list<MenuPanel*>{win, fail, pause}) cards.emplace_back(RectTransform::Of(panel->Owner()));
    std::vector<CardSpot> spots;
    const float ribbonY = kWidePanelSize.y * 0.5f - 10;
    AddSpots(*RectTransform::Of(win->Owner()),
             {{"WinMenu Ribbon", {0, ribbonY}}, {"WinLevel Caption", {-370, 200}}, {"WinLevel Number", {-370, 50}},
              {"WinCompleted", {370, 180}}, {"WinDiamonds", {370, 30}}, {"NextLevelButton", {0, -250}, {}, true},
              {"TripleDiamondsButton", {-205, -250}}},
             spots);
    AddSpots(*RectTransform::Of(fail->Owner()),
             {{"FailMenu Ribbon", {0, ribbonY}}, {"FailText", {-330, 170}, {760, 120}}, {"FailHint", {-330, 60}, {760, 80}},
              {"FailIconDisc", {420, 110}}, {"TryAgainButton", {0, -250}, {}, true}, {"SkipLevelButton", {-330, -250}}},
             spots);
    const bool quits = PartOf(*RectTransform::Of(pause->Owner()), "QuitButton") != nullptr;
    AddSpots(*RectTransform::Of(pause->Owner()),
             {{"PauseMenu Ribbon", {0, ribbonY}}, {"PauseLevel Caption", {-370, 170}}, {"PauseLevel Number", {-370, 20}},
              {"ResumeButton", {370, quits ? 170.0f : 100.0f}}, {"MainMenuButton", {370, quits ? -20.0f : -110.0f}},
              {"QuitButton", {370, -210}}},
             spots);
    ArrangeForRoom(*uiRect, [cards, spots, failRow, balance](Vec2 room) {
        const bool wide = IsWide(room, 1150);
        for (const CardSpot& spot : spots) {
            RectTransform* r = spot.rect.Get();
            if (!r) continue;
            const Vec2 at = wide ? spot.wideAt : spot.tallAt;
            r->SetAnchoredPosition({spot.keepX ? r->AnchoredPosition().x : at.x, at.y});
            if (!spot.keepX) r->SetSizeDelta(wide ? spot.wideSize : spot.tallSize);
        }
        failRow->wide = wide;
        failRow->Place();
        for (const Ref<RectTransform>& card : cards) {
            RectTransform* c = card.Get();
            if (!c) continue;
            c->SetSizeDelta(wide ? kWidePanelSize : kPanelSize);
            FitToRoom(*c, wide ? kWideCardExtent : kCardExtent, room);
        }
        // Above the card where there is room for it, else in the top corner beside a wide card or
        // under a narrow one.
        if (RectTransform* b = balance.Get()) {
            const bool above = room.y * 0.5f >= 870;
            const bool beside = wide || room.x >= kPanelSize.x + 600;
            b->SetAnchoredPosition(above    ? Vec2(0, 810)
                                   : beside ? Vec2(room.x * 0.5f - 250, room.y * 0.5f - 80)
                                            : Vec2(0, -room.y * 0.5f + 80));
        }
    });

    UIcontroller* ui = uiRect->Owner().AddComponent<UIcontroller>();
    ui->SetInGameUiGO(hudRoot);
    ui->SetBackGround(&backdrop->Owner());
    ui->SetWinMenu(win);
    ui->SetFailMenu(fail);
    ui->SetInGameUI(hud);

    MainCanvas made;
    made.ui = ui;
    made.effects = BuildConfetti(scene);
    return made;
}
