/*
 * Builds the diamond pill from nested rects, all sized from one height, and hands its label to a
 * DiamondBalance.
 */
#include "content/ui_diamond_balance.h"

#include "content/ui_widgets.h"
#include "ui/DiamondBalance.h"

using namespace ui_widgets;
namespace pal = ui_widgets::palette;

DiamondBalance* AddDiamondBalance(const std::string& name, Transform* parent, Vec2 position, Vec2 anchor, float height) {
    const float width = height * 2.5f;
    RectTransform* pill = Place(name, parent, position, {width, height}, anchor);
    AddPanel(*pill, pal::White, height * 0.5f, pal::Sky, height * 0.07f)->SetRaycastTarget(false);
    RectTransform* gem = Place(name + " Icon", pill, {-width * 0.5f + height * 0.55f, height * 0.03f},
                               {height * 0.72f, height * 0.72f});
    Image* icon = gem->Owner().AddComponent<Image>();
    icon->SetShape(ImageShape::Diamond);
    icon->SetColor(pal::Sky);
    icon->SetRaycastTarget(false);
    // At height 110 the pill is 275 wide: the gem ends at x -37.4 and this box runs from -13.75 to
    // 112.75, so they never overlap.
    RectTransform* count = Place(name + " Count", pill, {height * 0.45f, 0}, {width - height * 1.35f, height * 0.8f});
    TextLabel* text = AddLabel(*count, name + " Count Text", "0", height * 0.62f, pal::SkyDark, false);
    text->SetShrinksToFit(true);
    text->SetRaycastTarget(false);
    // Sits on the pill itself, because the main canvas moves the whole pill through the returned
    // component's Owner().
    DiamondBalance* balance = pill->Owner().AddComponent<DiamondBalance>();
    balance->SetText(text);
    return balance;
}
