// The garage screen: the paints and wheel sets to choose from, the car turning on its stand in
// whatever item the player looks at, and the one button that buys or puts on that item. Opened
// from the start menu; its back button returns there.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/scene_object.h"
#include "shop/Garage.h"

class GarageMenu : public Behaviour {
public:
    // One item's button: its selection ring and the price or state under it.
    struct ItemButton {
        std::string id;
        Ref<Image> ring;
        Ref<TextLabel> note;
    };

    // Look at an item: the car on the stand wears it, the action button says what it would do.
    void Preview(std::string id);
    // The action button: buys the item looked at, or puts it on the car when it is owned.
    void Act();
    // Back to the start menu.
    void Back();
    // The item an ad would give is the one looked at.
    bool CanGiftPreviewed() const;
    // The reward of the item ad: the item looked at, for nothing, put on the car.
    void GiftPreviewed();
    // The reward of the diamonds ad.
    void AddShopCoins();
    int32_t ShopCoinsReward() const { return _catalogue.ShopCoinsReward(); }

    const std::string& Previewed() const { return _previewed; }
    // The car on the stand: the chosen car with the item looked at put on.
    CarLook PreviewLook() const;

    // Scene wiring.
    void SetShowLook(std::function<void(const CarLook&)> show) { _showLook = std::move(show); }
    void AddItemButton(ItemButton button) { _items.push_back(std::move(button)); }
    void SetItemName(TextLabel* label) { _itemName = label; }
    void SetAction(Button* button, TextLabel* caption) {
        _action = button;
        _actionCaption = caption;
    }

protected:
    void OnStart() override;

    // Refreshes every label and button from the stored garage; the catalogue is read anew, so
    // prices from remote configuration show as soon as they arrive.
    virtual void Refresh();
    GarageCatalogue _catalogue;
    std::string _previewed;

private:
    std::function<void(const CarLook&)> _showLook;
    std::vector<ItemButton> _items;
    Ref<TextLabel> _itemName;
    Ref<Button> _action;
    Ref<TextLabel> _actionCaption;
    CarLook _shownLook;
    bool _lookShown = false;
};
