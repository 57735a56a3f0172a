#include "content/new_thing_card.h"

#include "content/ui_widgets.h"
#include "platform/canvas.h"
#include "platform/scene_object.h"
#include "platform/stored_settings.h"
#include "platform/tween.h"

namespace {

// Slides the card in from above, keeps it up for a moment and takes it away: on game time, so a
// pause holds it.
// It comes to rest below the HUD's top row and its corner buttons.
class NewThingCard : public Behaviour {
public:
    Ref<RectTransform> card;

protected:
    void OnStart() override {
        if (RectTransform* c = card.Get()) Tween::AnchoredPosition(*c, {0, -580}, 0.35f).SetEase(Ease::OutBack);
        Destroy(&Owner(), kShownFor);
    }

private:
    static constexpr float kShownFor = 4.0f;
};

}  // namespace

std::string NewThingSeenKey(ObstacleKind kind) { return std::string("ConvoyNewThingSeen.") + ObstacleKindName(kind); }

NewThingText NewThingTextOf(ObstacleKind kind) {
    switch (kind) {
        case ObstacleKind::Slider: return {"SLIDING BLOCK", "Slip past while it rests at one end"};
        case ObstacleKind::Pendulum: return {"WRECKING BALL", "Pass as it swings away from you"};
        case ObstacleKind::Gate: return {"BARRIER GATE", "Its lane is free while the arm is up"};
        case ObstacleKind::LaneSplit: return {"PICK A LANE", "Parts on one side, diamonds on the other"};
        case ObstacleKind::Narrows: return {"ROAD NARROWS", "Keep to the gap between the barriers"};
        default: return {"", ""};
    }
}

void ShowNewThingCard(Transform& root, const LevelDescription& level) {
    const LevelObstacle* first = nullptr;
    for (const LevelObstacle& o : level.obstacles) {
        if (!IsHazardKind(o.kind) || StoredSettings::GetInt(NewThingSeenKey(o.kind), 0) != 0) continue;
        if (!first || o.z < first->z) first = &o;
    }
    if (!first) return;
    StoredSettings::SetInt(NewThingSeenKey(first->kind), 1);
    const NewThingText text = NewThingTextOf(first->kind);

    using namespace ui_widgets;
    RectTransform* canvasRect = RectTransform::Create("NewThingCanvas", &root);
    Canvas* canvas = canvasRect->Owner().AddComponent<Canvas>();
    canvas->SetSortOrder(6);
    // As wide as the narrowest room allows, so the hint reads at full size in two lines at most.
    RectTransform* card = Place("NewThingCard", &canvas->SafeArea(), {0, 300}, {900, 290}, {0.5f, 1.0f});
    AddPanel(*card, Color::Hex(0x1e272e, 0.88f), 40, palette::Sun, 6)->SetRaycastTarget(false);
    RectTransform* badge = Place("Badge", card, {-330, 75}, {160, 84}, {0.5f, 0.5f});
    AddPanel(*badge, palette::Berry, 42, palette::White, 5)->SetRaycastTarget(false);
    AddLabel(*badge, "BadgeText", "NEW", 54, palette::White);
    RectTransform* title = Place("Title", card, {90, 75}, {620, 84}, {0.5f, 0.5f});
    AddLabel(*title, "TitleText", text.title, 58, palette::Sun)->SetShrinksToFit(true);
    RectTransform* line = Place("Line", card, {0, -50}, {840, 130}, {0.5f, 0.5f});
    AddLabel(*line, "LineText", text.line, kLeastText + 4, palette::White, false)->SetWrapping(true);
    canvasRect->Owner().AddComponent<NewThingCard>()->card = card;
}
