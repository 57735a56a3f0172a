#include "content/garage_scene.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "content/car_templates.h"
#include "content/ui_diamond_balance.h"
#include "content/ui_offers.h"
#include "content/ui_widgets.h"
#include "platform/canvas.h"
#include "platform/input.h"
#include "platform/mesh_builder.h"
#include "platform/rendering.h"
#include "platform/scenes.h"
#include "platform/time.h"
#include "toolkit/SetTargetFrameRate.h"
#include "ui/GarageMenu.h"

namespace {
using namespace ui_widgets;
namespace pal = ui_widgets::palette;

const Color kBackdrop = Color::Hex(0x2b2d42);
const Color kFloor = Color::Hex(0x3d405b);
const Color kStand = Color::Hex(0xe9ecf2);
const Color kStandEdge = Color::Hex(0xffb703);

// The stand turns the car round at a steady pace, on real time: the garage never pauses it.
class Turntable : public Behaviour {
public:
    float degreesPerSecond = 28;

protected:
    void OnFrame() override {
        Vec3 e = GetTransform().LocalEulerAngles();
        GetTransform().SetLocalEulerAngles(Vec3(0, std::fmod(e.y + degreesPerSecond * Time::UnscaledDeltaTime(), 360.0f), 0));
    }
};

// The screen is wide: the list stands on the right, the car on the left.
bool Wide() { return Screen::Width() > Screen::Height(); }

void BuildStage(Scene& scene, SceneObject*& carHolder, Camera*& eyeCamera) {
    SceneObject* stage = scene.CreateObject("GarageStage");
    Transform& root = stage->GetTransform();

    SceneObject* sun = SceneObject::Create("Sun", &root);
    sun->GetTransform().SetEulerAngles(Vec3(45, -35, 0));
    auto* light = sun->AddComponent<DirectionalLight>();
    light->ambient = Color::Hex(0x9aa3c8);
    RenderSettings::SetFogEnabled(true);
    RenderSettings::SetFogColor(kBackdrop);
    RenderSettings::SetFogRange(9, 26);

    SceneObject* floor = SceneObject::Create("GarageFloor", &root);
    floor->AddComponent<MeshHolder>(MeshBuilder::Shared("Garage/Floor", [] {
        return MeshBuilder().Cylinder(40, 0.1f, kFloor, Placement(Vec3(0, -0.06f, 0)), 48);
    }));
    floor->AddComponent<MeshRenderer>();
    SceneObject* stand = SceneObject::Create("GarageStand", &root);
    stand->AddComponent<MeshHolder>(MeshBuilder::Shared("Garage/Stand", [] {
        MeshBuilder m;
        m.Cylinder(2.05f, 0.12f, kStandEdge, Placement(Vec3(0, 0.0f, 0)), 48);
        m.Cylinder(1.9f, 0.16f, kStand, Placement(Vec3(0, 0.02f, 0)), 48);
        return m;
    }));
    stand->AddComponent<MeshRenderer>();
    carHolder = SceneObject::Create("GarageTurntable", &root);
    carHolder->GetTransform().SetLocalPosition(Vec3(0, 0.1f, 0));
    carHolder->GetTransform().SetLocalEulerAngles(Vec3(0, 210, 0));
    carHolder->AddComponent<Turntable>();

    // The car sits above the list on a tall screen and left of it on a wide one: the camera
    // looks past it, down or sideways, by the share of the view the list covers.
    SceneObject* eye = SceneObject::Create("Main Camera", &root);
    eye->SetTag("MainCamera");
    Camera* camera = eye->AddComponent<Camera>();
    eyeCamera = camera;
    camera->clear = CameraClear::GradientSky;
    camera->skyTop = Color::Hex(0x1d1e2c);
    camera->skyHorizon = kBackdrop;
    camera->SetClipPlanes(0.3f, 80);
    const float aspect = Screen::Height() > 0 ? float(Screen::Width()) / float(Screen::Height()) : 0.5625f;
    const float halfV = camera->FieldOfView() * 0.5f * math::kDeg2Rad;
    const float halfH = std::atan(std::tan(halfV) * aspect);
    const Vec3 target(0, 0.55f, 0);
    float pitchExtra = 0, yawExtra = 0, distance = 0;
    if (Wide()) {
        // The car stands in the middle of the part the list leaves free, on the left.
        distance = 2.4f / std::tan(halfV);
        yawExtra = std::atan(0.36f * std::tan(halfH)) / math::kDeg2Rad;
    } else {
        // The car fills the width of the band the list leaves free above it (see FrameCarAbove).
        distance = std::max(2.0f / std::tan(halfH), 2.0f / std::tan(halfV));
        pitchExtra = std::atan(0.42f * std::tan(halfV)) / math::kDeg2Rad;
    }
    const float lookDown = 16.0f;
    const Vec3 back = math::Euler(lookDown, 0, 0) * Vec3(0, 0, -distance);
    eye->GetTransform().SetPosition(target + back);
    eye->GetTransform().SetEulerAngles(Vec3(lookDown + pitchExtra, yawExtra, 0));
}

// Paints a row (a short one upright, where the card is narrow) and the rows' height.
constexpr float kPaintStep = 170;
constexpr float kRowStep = 230;
size_t PaintsPerRow() { return Wide() ? 7 : 4; }

// The items card: on the right of a wide screen, at the bottom of a tall one, as wide as a row of
// paints and as high as its rows.
// On a short, wide screen (a phone on its side) the item's name and the buy button stand under the
// car instead, and the card holds the items alone.
RectTransform* ItemsCard(RectTransform& safe, Vec2& size, size_t paintRows, bool shortRoom) {
    const float height = (shortRoom ? 620 : 930) + kRowStep * static_cast<float>(paintRows - 1);
    if (Wide()) {
        size = {100 + kPaintStep * static_cast<float>(PaintsPerRow()), height};
        return Place("GarageCard", &safe, {-40 - size.x * 0.5f, -60}, size, {1, 0.5f});
    }
    size = {1000, height};
    return Place("GarageCard", &safe, {0, 40 + size.y * 0.5f}, size, {0.5f, 0});
}

// The items of one kind under a caption, `perRow` a row; the rows below `y`.
void BuildItemRow(GarageMenu& menu, RectTransform& card, const GarageCatalogue& catalogue, GarageItemKind kind, float y,
                  const std::string& caption, size_t perRow) {
    RectTransform* title = Place(caption + "Caption", &card, {0, y + 125}, {800, 70});
    AddLabel(*title, caption + "CaptionText", caption == "Paint" ? "PAINT" : "WHEELS", 56, pal::Ink, false);
    std::vector<const GarageItem*> items = catalogue.OfKind(kind);
    const bool paint = kind == GarageItemKind::Paint;
    const float step = paint ? kPaintStep : 300;
    for (size_t i = 0; i < items.size(); ++i) {
        const GarageItem& item = *items[i];
        const size_t row = i / perRow, inRow = std::min(perRow, items.size() - row * perRow);
        const float first = -step * (static_cast<float>(inRow) - 1) * 0.5f;
        const float x = first + step * static_cast<float>(i % perRow);
        const float itemY = y - kRowStep * static_cast<float>(row);
        const Vec2 size = paint ? Vec2(kLeastControl, kLeastControl) : Vec2(276, kLeastControl);
        RectTransform* rect = Place("Item " + item.id, &card, {x, itemY}, size);
        Image* ring = AddPanel(*rect, pal::White, 75, pal::White, 0);
        ring->SetShape(paint ? ImageShape::Circle : ImageShape::RoundedRect);
        Button* button = rect->Owner().AddComponent<Button>();
        button->SetTargetGraphic(ring);
        const std::string id = item.id;
        button->OnClick().AddListener(&menu, [&menu, id] { menu.Preview(id); });
        RectTransform* face = Place("Item " + item.id + " Face", rect, {0, 0}, size - Vec2(18, 18));
        Image* faceImage = nullptr;
        if (paint) {
            faceImage = AddPanel(*face, item.body, 66, item.stripe, 8);
            faceImage->SetShape(ImageShape::Circle);
        } else {
            faceImage = AddPanel(*face, item.tyre, 66, item.rim, 10);
            AddLabel(*face, "Item " + item.id + " Name", item.name, 50, pal::White, false)->SetRaycastTarget(false);
        }
        faceImage->SetRaycastTarget(false);
        RectTransform* noteRect =
            Place("Item " + item.id + " Note", &card, {x, itemY - 105}, {paint ? 164.0f : 270.0f, 52});
        TextLabel* note = AddLabel(*noteRect, "Item " + item.id + " Note Text", "", kLeastText, Color::Hex(0x6c6f86), false);
        note->SetShrinksToFit(true);
        note->SetRaycastTarget(false);
        menu.AddItemButton({item.id, ring, note});
    }
}

// Upright, the items card takes the bottom of the screen, as much of it as its rows need: the
// camera frames the car in the band between the card's top and the title's bottom (screen
// heights from the bottom, 0 to 1).
void FrameCarAbove(Camera& camera, float bottom, float top) {
    if (Wide() || !(top > bottom)) return;
    const float aspect = Screen::Height() > 0 ? float(Screen::Width()) / float(Screen::Height()) : 0.5625f;
    const float tanV = std::tan(camera.FieldOfView() * 0.5f * math::kDeg2Rad);
    const float tanH = tanV * aspect;
    const float middle = bottom + top - 1;  // the band's middle, -1 to 1 up the screen
    const float half = top - bottom;        // the band's half height, likewise
    const float distance = std::max(2.0f / tanH, 1.7f / (tanV * half));
    const float lookDown = 16.0f;
    const Vec3 target(0, 0.55f, 0);
    camera.GetTransform().SetPosition(target + math::Euler(lookDown, 0, 0) * Vec3(0, 0, -distance));
    camera.GetTransform().SetEulerAngles(Vec3(lookDown + std::atan(middle * tanV) / math::kDeg2Rad, 0, 0));
}

void BuildCanvas(GarageMenu& menu, Camera& camera) {
    RectTransform* canvasRect = RectTransform::Create("GarageCanvas");
    Canvas* canvas = canvasRect->Owner().AddComponent<Canvas>();
    RectTransform* safe = &canvas->SafeArea();

    const Vec2 topLeft{0, 1}, topRight{1, 1};
    Button* back = AddIconButton("GarageBackButton", safe, {115, -110}, kLeastControl, ImageShape::Arrow, pal::Sky, pal::SkyDark, &menu,
                                 [&menu] { menu.Back(); }, topLeft);
    // The arrow points right: turned, it points back.
    for (Transform* child : back->Owner().GetTransform().Children()) child->SetLocalEulerAngles({0, 0, 180});
    RectTransform* title = Place("GarageTitle", safe, {0, -110}, {420, 150}, {0.5f, 1});
    AddLabel(*title, "GarageTitleText", "GARAGE", 88, pal::White);
    AddDiamondBalance("GarageBalance", safe, {-165, -110}, topRight, 100);
    // Diamonds for an ad: under the balance where the screen is tall, beside it where it is wide
    // (the items card stands below the corner there).
    RectTransform* coinsSpot =
        Place("GarageShopCoins", safe, Wide() ? Vec2(-460, -110) : Vec2(-165, -255), {250, kLeastControl}, topRight);
    ButtonStyle coins;
    coins.fontSize = 52;
    coins.cornerRadius = 50;
    coins.face = pal::Sky;
    coins.edge = pal::SkyDark;
    AddRewardedOffer("GarageShopCoinsButton", coinsSpot, {0, 0}, {250, kLeastControl},
                     "+" + std::to_string(GarageCatalogue::Current().ShopCoinsReward()), coins, menu.Owner(),
                     {QuenfallSDK::RewardedVideoAdType::ShopCoins, {}, [&menu] { menu.AddShopCoins(); }, {}});

    const float screenHeight = static_cast<float>(std::max(1, Screen::Height()));
    const float titleBottom = title->ScreenRect().y / screenHeight;
    Vec2 size;
    GarageCatalogue catalogue = GarageCatalogue::Current();
    const size_t paints = catalogue.OfKind(GarageItemKind::Paint).size();
    const size_t paintRows = std::max<size_t>(1, (paints + PaintsPerRow() - 1) / PaintsPerRow());
    const Vec2 room = RoomOf(*safe);
    const bool shortRoom = Wide() && room.y < 1250;
    RectTransform* card = ItemsCard(*safe, size, paintRows, shortRoom);
    AddPanel(*card, pal::Cream, 80, pal::Ink, 10);
    FrameCarAbove(camera, card->ScreenRect().YMax() / screenHeight, titleBottom);
    // Below the paints' rows, the rest of the card keeps its upright order.
    const float top = size.y * 0.5f - kRowStep * static_cast<float>(paintRows - 1);
    BuildItemRow(menu, *card, catalogue, GarageItemKind::Paint, size.y * 0.5f - 190, "Paint", PaintsPerRow());
    BuildItemRow(menu, *card, catalogue, GarageItemKind::Wheels, top - 480, "Wheels", 3);

    // The name over the buy button: at the card's foot, or in the bottom left corner, under the car,
    // on a short screen (narrower there: the car's part of the screen is narrow too).
    const float actionWidth = shortRoom ? 480 : 640;
    RectTransform* actionRow = shortRoom ? Place("GarageActionRow", safe, {40 + actionWidth * 0.5f, 115}, {actionWidth, kLeastControl}, {0, 0})
                                         : Place("GarageActionRow", card, {0, top - 815}, {900, kLeastControl});
    RectTransform* name = Place("GarageItemName", actionRow, {0, 150}, {800, 100});
    menu.SetItemName(AddLabel(*name, "GarageItemNameText", "", 80, pal::Tangerine));
    // Sized for the narrower button it becomes while the item ad stands beside it.
    ButtonStyle buy;
    buy.fontSize = 52;
    Button* action = AddButton("GarageActionButton", actionRow, {0, 0}, {actionWidth, kLeastControl}, "BUY", buy, &menu, [&menu] { menu.Act(); });
    menu.SetAction(action, ButtonCaption(*action));
    // The item an ad gives: while it is looked at, the offer stands beside the buy button.
    ButtonStyle gift;
    gift.fontSize = kLeastText;
    gift.face = pal::Sun;
    gift.edge = pal::Tangerine;
    Ref<RectTransform> actionRect(RectTransform::Of(action->Owner()));
    const float narrowed = std::min(actionWidth, 420.0f);
    AddRewardedOffer("GarageGiftButton", actionRow, {225, 0}, {440, kLeastControl}, "FREE WITH AN AD", gift, menu.Owner(),
                     {QuenfallSDK::RewardedVideoAdType::CustomizationDiscount, [&menu] { return menu.CanGiftPreviewed(); },
                      [&menu] { menu.GiftPreviewed(); },
                      [actionRect, narrowed, actionWidth](bool shown) {
                          if (RectTransform* rect = actionRect.Get()) {
                              rect->SetAnchoredPosition({shown ? -225.0f : 0.0f, rect->AnchoredPosition().y});
                              rect->SetSizeDelta({shown ? narrowed : actionWidth, kLeastControl});
                          }
                      }});
}
}  // namespace

void RegisterGarageScene() {
    Scenes::Register(kGarageSceneName, [](Scene& scene) {
        scene.CreateObject("SetTargetFrameRate")->AddComponent<SetTargetFrameRate>();
        SceneObject* carHolder = nullptr;
        Camera* camera = nullptr;
        BuildStage(scene, carHolder, camera);
        GarageMenu* menu = scene.CreateObject("GarageMenu")->AddComponent<GarageMenu>();
        Ref<SceneObject> holder(carHolder);
        Ref<SceneObject> shown;
        menu->SetShowLook([holder, shown](const CarLook& look) mutable {
            SceneObject* parent = holder.Get();
            if (!parent) return;
            if (shown) Destroy(shown.Get());
            SceneObject* car = SceneObject::Create("ShowCar", &parent->GetTransform());
            BuildShowCar(*car, look);
            shown = car;
        });
        BuildCanvas(*menu, *camera);
    });
}
