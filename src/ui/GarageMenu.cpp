/*
 * Lets the player look at an item, then buy it, put it on or receive it as a gift. Preview, Act,
 * GiftPreviewed and AddShopCoins first reload _catalogue and, unless they return early, end in
 * Refresh, which redraws the screen from the stored garage. They share _previewed, an id looked up
 * afresh because a pointer into the catalogue would not outlast its replacement.
 */
#include "ui/GarageMenu.h"

#include "platform/log.h"
#include "platform/scenes.h"
#include "storage/PlayerPrefsWrapper.h"
#include "toolkit/REnum.h"
#include "toolkit/Utils.h"

namespace {
constexpr Color kRingPreviewed = Color::Hex(0x2b2d42);
constexpr Color kRingChosen = Color::Hex(0x43c463);
constexpr Color kRingOther = Color::Hex(0xffffff);

// Ids alone decide, so a changed price or name does not count as a new look.
bool SameLook(const CarLook& a, const CarLook& b) { return a.paint.id == b.paint.id && a.wheels.id == b.wheels.id; }
}  // namespace

void GarageMenu::OnStart() {
    _catalogue = GarageCatalogue::Current();
    Preview(Garage::Chosen(_catalogue, GarageItemKind::Paint).id);
}

CarLook GarageMenu::PreviewLook() const {
    CarLook look{Garage::Chosen(_catalogue, GarageItemKind::Paint), Garage::Chosen(_catalogue, GarageItemKind::Wheels)};
    // Only the slot of the previewed kind is replaced: previewing wheels keeps the chosen paint.
    // An id the catalogue no longer holds leaves the chosen look as it is.
    if (const GarageItem* item = _catalogue.Find(_previewed)) {
        (item->kind == GarageItemKind::Paint ? look.paint : look.wheels) = *item;
    }
    return look;
}

void GarageMenu::Preview(std::string id) {
    _catalogue = GarageCatalogue::Current();
    // Checked before _previewed changes, so an unknown id leaves the earlier preview standing.
    if (!_catalogue.Find(id)) {
        Log::Warning("Garage: there is no item \"" + id + "\"");
        return;
    }
    _previewed = std::move(id);
    Refresh();
}

void GarageMenu::Act() {
    _catalogue = GarageCatalogue::Current();
    const GarageItem* item = _catalogue.Find(_previewed);
    if (!item) return;
    Garage::Outcome outcome = Garage::Owns(_catalogue, item->id) ? Garage::Choose(_catalogue, item->id)
                                                                 : Garage::Buy(_catalogue, item->id);
    if (outcome != Garage::Outcome::Done) {
        Log::Info("Garage: " + item->id + ": " + Garage::OutcomeName(outcome));
    }
    // Runs after a refused purchase too, since the reloaded catalogue may carry other prices.
    Refresh();
}

bool GarageMenu::CanGiftPreviewed() const {
    // Without the empty check, an empty offer would match a menu that has previewed nothing yet.
    return !_previewed.empty() && Garage::AdOffer(_catalogue) == _previewed;
}

void GarageMenu::GiftPreviewed() {
    _catalogue = GarageCatalogue::Current();
    if (!CanGiftPreviewed()) return;
    Garage::Grant(_catalogue, _previewed);
    Refresh();
}

void GarageMenu::AddShopCoins() {
    _catalogue = GarageCatalogue::Current();
    PlayerPrefsWrapper::SetDiamonds(PlayerPrefsWrapper::Diamonds() + _catalogue.ShopCoinsReward());
    Refresh();
}

void GarageMenu::Back() { Scenes::Load(REnum::Name(Utils::Scenes::StartMenuScene), LoadSceneMode::Single); }

void GarageMenu::Refresh() {
    const std::string chosenPaint = Garage::Chosen(_catalogue, GarageItemKind::Paint).id;
    const std::string chosenWheels = Garage::Chosen(_catalogue, GarageItemKind::Wheels).id;
    for (ItemButton& button : _items) {
        const GarageItem* item = _catalogue.Find(button.id);
        if (!item) continue;
        const bool chosen = button.id == chosenPaint || button.id == chosenWheels;
        if (Image* ring = button.ring.Get()) {
            // The preview colour wins over the chosen one, so an item that is both shows its
            // chosen state only in the note.
            ring->SetColor(button.id == _previewed ? kRingPreviewed : chosen ? kRingChosen : kRingOther);
        }
        if (TextLabel* note = button.note.Get()) {
            note->SetText(chosen ? "ON" : Garage::Owns(_catalogue, button.id) ? "OWNED" : std::to_string(item->price));
        }
    }
    const GarageItem* item = _catalogue.Find(_previewed);
    if (!item) return;
    if (_itemName) _itemName->SetText(item->name);
    const bool owned = Garage::Owns(_catalogue, item->id);
    const bool chosen = item->id == chosenPaint || item->id == chosenWheels;
    if (Button* action = _action.Get()) {
        // An owned item can be pressed unless it is already on; an unowned one needs its full
        // price, so at a price of 50, 50 diamonds enable the button and 49 do not.
        action->SetInteractable(owned ? !chosen : PlayerPrefsWrapper::Diamonds() >= item->price);
    }
    if (TextLabel* caption = _actionCaption.Get()) {
        caption->SetText(chosen ? "ON YOUR CAR" : owned ? "PUT ON" : "BUY FOR " + std::to_string(item->price));
    }
    CarLook look = PreviewLook();
    // _lookShown forces the first call through even if the look equals the default _shownLook;
    // after that the callback runs only when an id changes.
    if (_showLook && (!_lookShown || !SameLook(look, _shownLook))) {
        _showLook(look);
        _shownLook = look;
        _lookShown = true;
    }
}
