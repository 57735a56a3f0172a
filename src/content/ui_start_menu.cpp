#include "content/ui_start_menu.h"

#include "content/privacy_ui_template.h"
#include "content/ui_widgets.h"
#include "platform/canvas.h"
#include "ui/StartMenuButtons.h"
#include "ui/StartMenuUI.h"

namespace {
using namespace ui_widgets;
namespace pal = ui_widgets::palette;

Image* Shape(const std::string& name, Transform* parent, Vec2 position, Vec2 size, Color color, float radius) {
    RectTransform* rect = Place(name, parent, position, size);
    Image* image = AddPanel(*rect, color, radius, pal::Ink, 0);
    image->SetRaycastTarget(false);
    return image;
}

// A little car seen from above, driving up the road: the picture of what the game is about.
void DrawCar(Transform* road, Vec2 at, Color body, Color trim) {
    RectTransform* car = Place("Car", road, at, {210, 330}, {0.5f, 0.0f});
    for (float x : {-112.0f, 112.0f}) {
        for (float y : {95.0f, -95.0f}) Shape("Wheel", car, {x, y}, {44, 86}, pal::Ink, 18);
    }
    Image* shell = Shape("Body", car, {0, 0}, {210, 330}, body, 70);
    shell->SetOutline(trim, 8);
    Shape("Windshield", car, {0, 62}, {158, 78}, Color::Hex(0xbfe7ff), 26);
    Shape("Roof", car, {0, -22}, {150, 92}, trim, 24);
    Shape("RearWindow", car, {0, -100}, {140, 44}, Color::Hex(0xbfe7ff), 18);
}
}  // namespace

StartMenuButtons* BuildStartMenuCanvas() {
    RectTransform* canvasRect = RectTransform::Create("Canvas");
    canvasRect->Owner().AddComponent<Canvas>();

    // A sky-to-meadow backdrop made of two bands and a road running up the middle.
    RectTransform* sky = Fill("Sky", canvasRect);
    sky->Owner().AddComponent<Image>()->SetColor(Color::Hex(0x7cc6ff));
    RectTransform* meadow = Place("Meadow", canvasRect, {0, 0}, {1080, 900}, {0.5f, 0.0f});
    meadow->SetPivot({0.5f, 0.0f});
    meadow->Owner().AddComponent<Image>()->SetColor(Color::Hex(0x7fd36b));
    RectTransform* road = Place("Road", canvasRect, {0, 0}, {380, 900}, {0.5f, 0.0f});
    road->SetPivot({0.5f, 0.0f});
    road->Owner().AddComponent<Image>()->SetColor(Color::Hex(0x5a5f73));
    for (int i = 0; i < 4; ++i) {
        RectTransform* stripe = Place("Stripe", road, {0, 110.0f + i * 220.0f}, {26, 120}, {0.5f, 0.0f});
        stripe->Owner().AddComponent<Image>()->SetColor(pal::White);
    }
    DrawCar(road, {0, 250}, pal::Berry, pal::BerryDark);
    DrawCar(road, {0, -110}, pal::Sun, pal::Tangerine);
    for (Image* image : canvasRect->Owner().GetComponentsInChildren<Image>()) image->SetRaycastTarget(false);

    RectTransform* title = Place("Title", canvasRect, {0, -330}, {1000, 260}, {0.5f, 1.0f});
    AddLabel(*title, "TitleText", "CONVOY", 210, pal::White);
    RectTransform* tagline = Place("Tagline", canvasRect, {0, -500}, {1000, 90}, {0.5f, 1.0f});
    AddLabel(*tagline, "TaglineText", "Grow your chain of cars!", 64, pal::Ink, false);

    RectTransform* card = Place("LevelCard", canvasRect, {0, 90}, {760, 600});
    AddPanel(*card, pal::Cream, 90, pal::Ink, 10);
    RectTransform* caption = Place("LevelCaption", card, {0, 200}, {600, 100});
    AddLabel(*caption, "LevelCaptionText", "LEVEL", 80, pal::Ink, false);
    RectTransform* number = Place("LevelNumber", card, {0, 30}, {600, 240});
    TextLabel* levelText = AddLabel(*number, "LevelNumberText", "1", 220, pal::Tangerine);

    SceneObject* menu = &canvasRect->Owner();
    StartMenuButtons* buttons = menu->AddComponent<StartMenuButtons>();
    buttons->SetLevelText(levelText);
    menu->AddComponent<StartMenuUI>()->SetLevelText(levelText);

    ButtonStyle play;
    play.fontSize = 110;
    play.cornerRadius = 100;
    AddButton("PlayButton", canvasRect, {0, -360}, {640, 210}, "PLAY", play, buttons, [buttons] { buttons->LoadLevel(); });

    ButtonStyle small;
    small.fontSize = 90;
    small.cornerRadius = 60;
    small.face = pal::Sky;
    small.edge = pal::SkyDark;
    AddButton("DecreaseLevelButton", card, {-250, -185}, {150, 130}, "-", small, buttons,
              [buttons] { buttons->DecreaseLevel(); });
    AddButton("IncreaseLevelButton", card, {250, -185}, {150, 130}, "+", small, buttons,
              [buttons] { buttons->IncreaseLevel(); });
    ButtonStyle reset = small;
    reset.face = pal::Sun;
    reset.edge = pal::Tangerine;
    reset.fontSize = 54;
    AddButton("ResetProgressButton", card, {0, -185}, {260, 130}, "RESET", reset, buttons,
              [buttons] { buttons->ResetProgress(); });
    AddPrivacySettingsButton(canvasRect);
    return buttons;
}
