/*
 * Keeps what the player owns and wears as strings in the stored settings and caches nothing, so
 * each question reads them afresh. Buy, Choose and Grant look the item up in the catalogue, check
 * ownership, and only then write through Record and PutOn. Prices, kinds and defaults come from
 * the catalogue, so a stored id counts only while the catalogue lists it.
 */
#include "shop/Garage.h"

#include <sstream>
#include <vector>

#include "platform/stored_settings.h"
#include "publisher/QuenfallAnalyticsManager.h"
#include "storage/PlayerPrefsWrapper.h"

namespace {
std::vector<std::string> OwnedIds() {
    std::vector<std::string> ids;
    std::stringstream list(StoredSettings::GetString(Garage::kOwnedKey, ""));
    std::string id;
    while (std::getline(list, id, ',')) {
        // Skips empty pieces, so "a,,b" gives "a" and "b". An id must not contain a comma.
        if (!id.empty()) ids.push_back(id);
    }
    return ids;
}

const char* KeyOf(GarageItemKind kind) { return kind == GarageItemKind::Paint ? Garage::kPaintKey : Garage::kWheelsKey; }
}  // namespace

const char* Garage::OutcomeName(Outcome outcome) {
    // Indexed by the enum's value, so the order here must follow Outcome.
    static const char* const names[] = {"Done", "NoSuchItem", "AlreadyOwned", "NotOwned", "TooFewDiamonds"};
    return names[static_cast<int>(outcome)];
}

bool Garage::Owns(const GarageCatalogue& catalogue, const std::string& id) {
    const GarageItem* item = catalogue.Find(id);
    if (!item) return false;
    // Such items need no entry in the stored list.
    if (item->price == 0 || id == catalogue.DefaultOf(item->kind)) return true;
    for (const std::string& owned : OwnedIds()) {
        if (owned == id) return true;
    }
    return false;
}

const GarageItem& Garage::Chosen(const GarageCatalogue& catalogue, GarageItemKind kind) {
    const std::string stored = StoredSettings::GetString(KeyOf(kind), "");
    const GarageItem* item = catalogue.Find(stored);
    if (item && item->kind == kind && Owns(catalogue, stored)) return *item;
    // Reached when nothing is stored, or the stored id is unknown, of the other kind or not owned.
    // It relies on the catalogue listing its own default.
    return *catalogue.Find(catalogue.DefaultOf(kind));
}

CarLook Garage::ChosenLook() {
    GarageCatalogue catalogue = GarageCatalogue::Current();
    return {Chosen(catalogue, GarageItemKind::Paint), Chosen(catalogue, GarageItemKind::Wheels)};
}

void Garage::Record(const GarageItem& item) {
    std::string list = StoredSettings::GetString(kOwnedKey, "");
    // Appends without looking for duplicates; Buy and Grant check Owns first.
    StoredSettings::SetString(kOwnedKey, list.empty() ? item.id : list + "," + item.id);
}

void Garage::PutOn(const GarageItem& item) { StoredSettings::SetString(KeyOf(item.kind), item.id); }

Garage::Outcome Garage::Buy(const GarageCatalogue& catalogue, const std::string& id) {
    const GarageItem* item = catalogue.Find(id);
    if (!item) return Outcome::NoSuchItem;
    if (Owns(catalogue, id)) return Outcome::AlreadyOwned;
    const int32_t diamonds = PlayerPrefsWrapper::Diamonds();
    // An exact balance is enough: 50 diamonds buy an item priced 50 and leave 0.
    if (diamonds < item->price) return Outcome::TooFewDiamonds;
    {
        // The diamonds, the item and the choice together, or none of them.
        StoredSettings::Batch purchase;
        PlayerPrefsWrapper::SetDiamonds(diamonds - item->price);
        Record(*item);
        PutOn(*item);
    }
    // Sent after the batch's scope has closed, so the event follows the stored purchase.
    QuenfallSDK::QuenfallAnalyticsManager::CustomTrackingEvent("garage:buy:" + item->id, static_cast<float>(item->price));
    return Outcome::Done;
}

Garage::Outcome Garage::Choose(const GarageCatalogue& catalogue, const std::string& id) {
    const GarageItem* item = catalogue.Find(id);
    if (!item) return Outcome::NoSuchItem;
    if (!Owns(catalogue, id)) return Outcome::NotOwned;
    PutOn(*item);
    return Outcome::Done;
}

Garage::Outcome Garage::Grant(const GarageCatalogue& catalogue, const std::string& id) {
    const GarageItem* item = catalogue.Find(id);
    if (!item) return Outcome::NoSuchItem;
    if (Owns(catalogue, id)) return Outcome::AlreadyOwned;
    {
        // Groups the item and the choice as Buy does, with the diamonds untouched.
        StoredSettings::Batch gift;
        Record(*item);
        PutOn(*item);
    }
    QuenfallSDK::QuenfallAnalyticsManager::CustomTrackingEvent("garage:adGift:" + item->id, 0);
    return Outcome::Done;
}

std::string Garage::AdOffer(const GarageCatalogue& catalogue) {
    const GarageItem* best = nullptr;
    for (const GarageItem& item : catalogue.Items()) {
        // Free items count as owned, so they are not offered.
        if (Owns(catalogue, item.id)) continue;
        // With unowned prices 30, 20 and 20 the second is picked, as the strict comparison keeps
        // the earlier.
        if (!best || item.price < best->price) best = &item;
    }
    return best ? best->id : std::string();
}
