#include "content/ui_start_menu.h"

#include <algorithm>
#include <vector>

#include "content/garage_scene.h"
#include "content/privacy_ui_template.h"
#include "content/ui_diamond_balance.h"
#include "content/ui_widgets.h"
#include "platform/application.h"
#include "platform/canvas.h"
#include "platform/scenes.h"
#include "ui/SettingsSwitches.h"
#include "ui/NoticeTexts.h"
#include "ui/StartMenuButtons.h"
#include "ui/StartMenuNotices.h"
#include "ui/StartMenuUI.h"

namespace {
using namespace ui_widgets;
namespace pal = ui_widgets::palette;

// Where the meadow meets the sky, from the middle of the safe area. The road and the meadow run
// on far below the safe area's bottom, so they also fill the strip beside a narrow banner.
constexpr float kHorizonY = -60;
constexpr float kGroundDepth = 4000;
// The menu's smaller buttons: tall enough to stay a fingertip's size when the picture comes
// smaller on a short screen.
constexpr float kTallControl = 170;

Image* Shape(const std::string& name, Transform* parent, Vec2 position, Vec2 size, Color color, float radius) {
    RectTransform* rect = Place(name, parent, position, size);
    Image* image = AddPanel(*rect, color, radius, pal::Ink, 0);
    image->SetRaycastTarget(false);
    return image;
}

// A band hanging down from the horizon: across the whole width, or `width` wide in the middle.
RectTransform* Ground(const std::string& name, RectTransform& safe, float width, Color color) {
    RectTransform* band = RectTransform::Create(name, &safe);
    if (width > 0) {
        band->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    } else {
        band->SetAnchors({0, 0.5f}, {1, 0.5f});
    }
    band->SetPivot({0.5f, 1});
    band->SetAnchoredPosition({0, kHorizonY});
    // Across the whole width it reaches well past both sides, so a picture drawn a little smaller
    // on a short screen still meets the screen's edges.
    band->SetSizeDelta({width > 0 ? width : 4000.0f, kGroundDepth});
    band->Owner().AddComponent<Image>()->SetColor(color);
    return band;
}

// A round tree seen from the side; the further from the road, the nearer the horizon it stands.
void DrawTree(Transform* parent, Vec2 at, float size) {
    Shape("Trunk", parent, {at.x, at.y + size * 0.3f}, {size * 0.2f, size * 0.6f}, Color::Hex(0x8d5a3b), size * 0.05f);
    Image* crown = Shape("Crown", parent, {at.x, at.y + size * 0.85f}, {size * 0.9f, size * 0.9f}, Color::Hex(0x2f9e44), 0);
    crown->SetShape(ImageShape::Circle);
    crown->SetOutline(Color::Hex(0x237a34), size * 0.05f);
}

// A little car seen from above, driving up the road: the picture of what the game is about.
void DrawCar(Transform* parent, Vec2 at, float scale, Color body, Color trim) {
    RectTransform* car = Place("Car", parent, at, {210, 330});
    car->SetLocalScale({scale, scale, 1});
    for (float x : {-112.0f, 112.0f}) {
        for (float y : {95.0f, -95.0f}) Shape("Wheel", car, {x, y}, {44, 86}, pal::Ink, 18);
    }
    Image* shell = Shape("Body", car, {0, 0}, {210, 330}, body, 70);
    shell->SetOutline(trim, 8);
    Shape("Windshield", car, {0, 62}, {158, 78}, Color::Hex(0xbfe7ff), 26);
    Shape("Roof", car, {0, -22}, {150, 92}, trim, 24);
    Shape("RearWindow", car, {0, -100}, {140, 44}, Color::Hex(0xbfe7ff), 18);
}

void BuildScenery(RectTransform& canvas, RectTransform& safe) {
    Ground("Meadow", safe, 0, Color::Hex(0x7fd36b));
    // Trees either side of the road: the near ones show on a phone, the rest fill a wide window.
    // Listed from the horizon down, so nearer trees are drawn over farther ones.
    const Vec2 trees[] = {{760, -200}, {1250, -260}, {1750, -300}, {430, -330}, {2050, -480},
                          {1000, -520}, {1500, -640}, {500, -760}};
    for (Vec2 t : trees) {
        for (float side : {-1.0f, 1.0f}) DrawTree(&safe, {t.x * side, t.y}, 190 - t.y * 0.12f);
    }
    Ground("Road", safe, 380, Color::Hex(0x5a5f73));
    // The lane marks start below the garage button: none peeks out between the buttons.
    for (int i = 0; i < 8; ++i) Shape("Stripe", &safe, {0, -680.0f - i * 220.0f}, {26, 120}, pal::White, 0);
    DrawCar(&safe, {0, -735}, 0.75f, pal::Berry, pal::BerryDark);
    DrawCar(&safe, {0, -995}, 0.75f, pal::Sun, pal::Tangerine);
    for (Image* image : canvas.Owner().GetComponentsInChildren<Image>()) image->SetRaycastTarget(false);
}

// A card 40 units wider than `host`, on its bottom edge (`edge` 0) or hanging from its top edge
// (1), `lift` units above it; the notices size its height to what it holds.
RectTransform* CardOn(const std::string& name, RectTransform& host, float edge, float lift) {
    RectTransform* card = RectTransform::Create(name, &host);
    card->SetAnchors({0, edge}, {1, edge});
    card->SetPivot({0.5f, edge});
    card->SetAnchoredPosition({0, lift});
    card->SetSizeDelta({40, 200});
    return card;
}

// The line about the saved data hangs from the tagline's top over it, which it outweighs, and
// grows down with its text. The offer of a new build stands over the title, from its bottom edge
// up. Both follow their hosts wherever the room puts them (see the layout below) and are hidden
// until there is something to say.
void AddNotices(SceneObject& menu, RectTransform& title, RectTransform& tagline) {
    auto* notices = menu.AddComponent<StartMenuNotices>();
    RectTransform* card = CardOn("NoticeCard", tagline, 1, 10);
    AddPanel(*card, pal::Ink, 40, pal::White, 6)->SetRaycastTarget(false);
    constexpr float kPadding = 40;
    RectTransform* box = Fill("NoticeBox", card);
    box->SetSizeDelta({-60, -kPadding});
    TextLabel* text = AddLabel(*box, "NoticeText", "", kLeastText, pal::White, false);
    text->SetWrapping(true);
    notices->SetNotice(card, text, kPadding);

    RectTransform* offer = CardOn("NewBuildCard", title, 0, 0);
    AddPanel(*offer, pal::Cream, 50, pal::Ink, 8)->SetRaycastTarget(false);
    RectTransform* words = Fill("NewBuildBox", offer);
    AddLabel(*words, "NewBuildText", notice_texts::kNewBuildReady, 46, pal::Ink, false)->SetWrapping(true);
    ButtonStyle restart;
    restart.fontSize = 56;
    restart.cornerRadius = 60;
    RectTransform* holder = Place("NewBuildButton Holder", offer, {0, 0}, {0, 0}, {1, 0.5f});
    Button* button = AddButton("NewBuildButton", holder, {0, 0}, {StartMenuNotices::kOfferButtonWidth, kLeastControl},
                               notice_texts::kNewBuildButton, restart, notices, [] { Notices::StartNewBuild(); });
    notices->SetNewBuildOffer(offer, words, button->GetRectTransform());
    card->Owner().SetActive(false);
    offer->Owner().SetActive(false);
}
}  // namespace

StartMenuButtons* BuildStartMenuCanvas() {
    RectTransform* canvasRect = RectTransform::Create("Canvas");
    Canvas* canvas = canvasRect->Owner().AddComponent<Canvas>();
    // The sky fills the whole screen behind the safe area, made after it.
    RectTransform* sky = Fill("Sky", canvasRect);
    sky->Owner().AddComponent<Image>()->SetColor(Color::Hex(0x7cc6ff));
    RectTransform* safe = &canvas->SafeArea();
    // The picture and the menu on it, moved as one to make room for the top corner's settings.
    RectTransform* stage = Fill("Stage", safe);
    BuildScenery(*canvasRect, *stage);

    RectTransform* title = Place("Title", stage, {0, 720}, {1000, 260});
    AddLabel(*title, "TitleText", "CONVOY", 210, pal::White)->SetShrinksToFit(true);
    RectTransform* tagline = Place("Tagline", stage, {0, 520}, {1000, 90});
    TextLabel* taglineText = AddLabel(*tagline, "TaglineText", "Grow your chain of cars!", 64, pal::Ink, false);

    RectTransform* card = Place("LevelCard", stage, {0, 110}, {760, 560});
    AddPanel(*card, pal::Cream, 90, pal::Ink, 10);
    RectTransform* caption = Place("LevelCaption", card, {0, 185}, {600, 100});
    AddLabel(*caption, "LevelCaptionText", "LEVEL", 80, pal::Ink, false);
    RectTransform* number = Place("LevelNumber", card, {0, 20}, {600, 240});
    TextLabel* levelText = AddLabel(*number, "LevelNumberText", "1", 220, pal::Tangerine);

    SceneObject* menu = &canvasRect->Owner();
    StartMenuButtons* buttons = menu->AddComponent<StartMenuButtons>();
    buttons->SetLevelText(levelText);
    menu->AddComponent<StartMenuUI>()->SetLevelText(levelText);

    ButtonStyle play;
    play.fontSize = 110;
    play.cornerRadius = 100;
    Button* playButton =
        AddButton("PlayButton", stage, {0, -300}, {640, 210}, "PLAY", play, buttons, [buttons] { buttons->LoadLevel(); });

    ButtonStyle garage;
    garage.fontSize = 70;
    garage.cornerRadius = 70;
    garage.face = pal::Sky;
    garage.edge = pal::SkyDark;
    Button* garageButton = AddButton("GarageButton", stage, {0, -510}, {460, kTallControl}, "GARAGE", garage, buttons,
                                     [] { Scenes::Load(kGarageSceneName, LoadSceneMode::Single); });
    AddDiamondBalance("StartBalance", safe, {-180, -105}, {1, 1}, 110);

    // The level picker is the developer's: a player's level is the one they reached.
    if (Application::DebugControls()) {
        ButtonStyle small;
        small.fontSize = 90;
        small.cornerRadius = 60;
        small.face = pal::Sky;
        small.edge = pal::SkyDark;
        AddButton("DecreaseLevelButton", card, {-250, -175}, {kTallControl, kTallControl}, "-", small, buttons,
                  [buttons] { buttons->DecreaseLevel(); });
        AddButton("IncreaseLevelButton", card, {250, -175}, {kTallControl, kTallControl}, "+", small, buttons,
                  [buttons] { buttons->IncreaseLevel(); });
        ButtonStyle reset = small;
        reset.face = pal::Sun;
        reset.edge = pal::Tangerine;
        reset.fontSize = 54;
        AddButton("ResetProgressButton", card, {0, -175}, {260, kTallControl}, "RESET", reset, buttons,
                  [buttons] { buttons->ResetProgress(); });
    }

    // The top-left corner holds the player's settings: privacy, then sound and vibration.
    AddPrivacySettingsButton(safe);
    const Vec2 corner{0, 1};
    auto* switches = menu->AddComponent<SettingsSwitches>();
    switches->SetSoundToggle(AddIconToggle("SoundToggle", safe, {455, -105}, kLeastControl, ImageShape::Sound, pal::Sky,
                                           pal::SkyDark, corner));
    switches->SetVibrationToggle(AddIconToggle("VibrationToggle", safe, {620, -105}, kLeastControl,
                                               ImageShape::Vibration, pal::Sky, pal::SkyDark, corner));

    // Upright the menu stands in one column under the title, lifted clear of the corner's
    // settings where the screen is short; turned, the title, the level and the buttons stand side
    // by side below the corner.
    struct Part {
        Ref<RectTransform> rect;
        Vec2 tallAt, tallSize;
    };
    std::vector<Part> parts = {{title, {0, 720}, {1000, 260}},
                               {tagline, {0, 520}, {1000, 90}},
                               {card, {0, 110}, {760, 560}},
                               {RectTransform::Of(playButton->Owner()), {0, -300}, {640, 210}},
                               {RectTransform::Of(garageButton->Owner()), {0, -510}, {460, kTallControl}}};
    Ref<RectTransform> stageRef(stage);
    Ref<TextLabel> taglineRef(taglineText);
    ArrangeForRoom(*stage, [parts, stageRef, taglineRef](Vec2 room) {
        constexpr float kCornerRow = 200;  // the settings' strip along the top, and a gap
        constexpr float kTallTop = 850;    // the title's top, upright
        constexpr float kTallBottom = -595;  // the garage button's lip, upright
        const bool sideways = IsWide(room, 2 * (kTallTop + kCornerRow) - 300);
        // Upright on a short screen the whole picture comes a little smaller (its buttons are
        // tall enough for that) and moves up under the corner.
        const float below = room.y - kCornerRow - 20;
        const float scale = sideways ? 1.0f : std::clamp(below / (kTallTop - kTallBottom), 0.88f, 1.0f);
        if (RectTransform* s = stageRef.Get()) {
            s->SetLocalScale({scale, scale, 1});
            s->SetAnchoredPosition({0, sideways ? 0.0f : std::min(0.0f, room.y * 0.5f - kCornerRow - kTallTop * scale)});
        }
        // Turned: the level card in the middle, the title with what the card leaves on its left
        // and the buttons on its right, each clear of the card and of the screen's sides.
        constexpr float kCardHalf = 340, kGap = 30, kButtonsHalf = 240;
        const float middle = -kCornerRow * 0.5f;
        const float titleWidth = std::clamp(room.x * 0.5f - kCardHalf - kGap - 60, 400.0f, 900.0f);
        const float left = -(kCardHalf + kGap + titleWidth * 0.5f);
        const float right = std::max(kCardHalf + kGap + kButtonsHalf, std::min(room.x / 3, 800.0f));
        const Vec2 wideAt[] = {{left, middle + 110}, {left, middle - 110}, {0, middle}, {right, middle + 100},
                               {right, middle - 125}};
        const Vec2 wideSize[] = {{titleWidth, 240}, {titleWidth, 200}, {2 * kCardHalf, 560}, {2 * kButtonsHalf, 210},
                                 {460, kTallControl}};
        for (size_t i = 0; i < parts.size(); ++i) {
            RectTransform* r = parts[i].rect.Get();
            if (!r) continue;
            r->SetSizeDelta(sideways ? wideSize[i] : parts[i].tallSize);
            r->SetAnchoredPosition(sideways ? wideAt[i] : parts[i].tallAt);
        }
        // Turned, the tagline breaks into two lines under the narrower title (the notice line
        // hanging from it wraps either way).
        if (TextLabel* label = taglineRef.Get()) label->SetWrapping(sideways);
    });
    AddNotices(*menu, *title, *tagline);
    return buttons;
}
