// What the garage sells: paints and wheel sets for the player's car, each with a price in
// diamonds, and which of them the car wears until the player chooses. The list and its prices
// come from garage.json in the assets; remote configuration may change the prices, the default
// car and the diamonds an ad in the garage pays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math.h"

enum class GarageItemKind { Paint, Wheels };
enum class WheelStyle { Classic, Sport, Chunky };

struct GarageItem {
    std::string id;
    GarageItemKind kind = GarageItemKind::Paint;
    std::string name;
    int32_t price = 0;
    // A paint: the body panels and the stripe along them.
    Color body = Color::White();
    Color stripe = Color::White();
    // A wheel set: tyres, rims and the shape of the hub.
    Color tyre = Color::Black();
    Color rim = Color::White();
    WheelStyle style = WheelStyle::Classic;
};

// The car as the player has it: one paint and one wheel set.
struct CarLook {
    GarageItem paint;
    GarageItem wheels;
};

class GarageCatalogue {
public:
    // Remote configuration keys: a JSON object of item id -> price, the default paint and wheel
    // set ids, and the diamonds the garage's ad pays.
    static constexpr const char* kPricesKey = "garagePrices";
    static constexpr const char* kDefaultPaintKey = "garageDefaultPaint";
    static constexpr const char* kDefaultWheelsKey = "garageDefaultWheels";
    static constexpr const char* kShopCoinsKey = "garageShopCoins";

    // The assets' list (read once per asset folder) with today's remote configuration over it.
    // A broken file is one error line and a garage of today's car alone.
    static GarageCatalogue Current();
    // The list in a file, without remote configuration; false with `error` naming the file and
    // the place in it.
    static bool Read(const std::string& path, GarageCatalogue& out, std::string& error);

    const std::vector<GarageItem>& Items() const { return items_; }
    // None when no item has the id.
    const GarageItem* Find(const std::string& id) const;
    std::vector<const GarageItem*> OfKind(GarageItemKind kind) const;
    const std::string& DefaultPaint() const { return defaultPaint_; }
    const std::string& DefaultWheels() const { return defaultWheels_; }
    const std::string& DefaultOf(GarageItemKind kind) const {
        return kind == GarageItemKind::Paint ? defaultPaint_ : defaultWheels_;
    }
    int32_t ShopCoinsReward() const { return shopCoinsReward_; }

private:
    static GarageCatalogue BuiltIn();
    void ApplyRemoteConfiguration();

    std::vector<GarageItem> items_;
    std::string defaultPaint_;
    std::string defaultWheels_;
    int32_t shopCoinsReward_ = 50;
};
