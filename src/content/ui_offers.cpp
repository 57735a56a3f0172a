#include "content/ui_offers.h"

#include <algorithm>

#include "ui/RewardedOfferButton.h"

using namespace ui_widgets;
namespace pal = ui_widgets::palette;

TextLabel* ButtonCaption(Button& button) {
    // The shadow comes first, the caption itself after it.
    auto labels = button.Owner().GetComponentsInChildren<TextLabel>();
    return labels.empty() ? nullptr : labels.back();
}

RewardedOfferButton* AddRewardedOffer(const std::string& name, Transform* parent, Vec2 position, Vec2 size,
                                      const std::string& caption, const ButtonStyle& style, SceneObject& keeper,
                                      RewardedOffer offer) {
    RewardedOfferButton* behaviour = keeper.AddComponent<RewardedOfferButton>();
    Button* button = AddButton(name, parent, position, size, caption, style, behaviour, [] {});
    // The badge says what the button costs: an ad.
    // Large enough for its two letters to read at the least text size.
    const float badge = kLeastText / 0.42f;
    RectTransform* mark = Place(name + " AdBadge", &button->Owner().GetTransform(),
                                {-size.x * 0.5f + badge * 0.1f, size.y * 0.5f - badge * 0.1f}, {badge, badge});
    Image* disc = AddPanel(*mark, pal::Sun, badge * 0.5f, pal::Tangerine, badge * 0.08f);
    disc->SetShape(ImageShape::Circle);
    disc->SetRaycastTarget(false);
    AddLabel(*mark, name + " AdBadge Text", "AD", badge * 0.42f, pal::Ink, false)->SetRaycastTarget(false);
    // Captions keep inside their buttons at any length.
    if (TextLabel* text = ButtonCaption(*button)) text->SetShrinksToFit(true);
    button->Owner().SetActive(false);
    behaviour->SetButton(button);
    behaviour->SetPurpose(offer.purpose);
    behaviour->SetWanted(std::move(offer.wanted));
    behaviour->SetGrant(std::move(offer.grant));
    behaviour->SetOnShown(std::move(offer.onShown));
    return behaviour;
}
