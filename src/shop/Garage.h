// The player's garage in the stored settings: which paints and wheel sets are bought, which are
// on the car, and the purchases that pay for them with diamonds. A purchase takes the diamonds
// and records the item in one stored transaction: a kill leaves both or neither.
#pragma once

#include <cstdint>
#include <string>

#include "shop/GarageCatalogue.h"

class Garage {
public:
    Garage() = delete;

    // Stored keys: the ids bought, comma-separated, and the chosen paint and wheel set.
    static constexpr const char* kOwnedKey = "GarageOwned";
    static constexpr const char* kPaintKey = "GaragePaint";
    static constexpr const char* kWheelsKey = "GarageWheels";

    // Free items and the default car are the player's without buying.
    static bool Owns(const GarageCatalogue& catalogue, const std::string& id);
    // The stored choice while it names an item of that kind the player owns; the default otherwise.
    static const GarageItem& Chosen(const GarageCatalogue& catalogue, GarageItemKind kind);
    // What the next level's car wears.
    static CarLook ChosenLook();

    enum class Outcome { Done, NoSuchItem, AlreadyOwned, NotOwned, TooFewDiamonds };
    static const char* OutcomeName(Outcome outcome);

    // Pays the price and puts the item on the car, in one transaction.
    static Outcome Buy(const GarageCatalogue& catalogue, const std::string& id);
    // Puts an owned item on the car.
    static Outcome Choose(const GarageCatalogue& catalogue, const std::string& id);
    // An item given for nothing (an ad watched for it): recorded and put on the car.
    static Outcome Grant(const GarageCatalogue& catalogue, const std::string& id);

    // The item an ad would give: the cheapest the player does not own yet (the earlier listed on a
    // tie); empty when everything is owned.
    static std::string AdOffer(const GarageCatalogue& catalogue);

private:
    static void Record(const GarageItem& item);
    static void PutOn(const GarageItem& item);
};
