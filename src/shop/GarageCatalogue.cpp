/*
 * Reads the garage's items from JSON, checks them strictly and lays remote values over the result.
 * Control runs from Current through Read, where a Reader turns each entry into a GarageItem and
 * keeps the first error, and on to ApplyRemoteConfiguration. A fault in the file rejects the whole
 * list and BuiltIn takes its place, while an unusable remote value is dropped with a warning and
 * the rest stands. The static map in Current holds the list as it was before remote values, so
 * each call works on its own copy.
 */
#include "shop/GarageCatalogue.h"

#include <map>
#include <set>
#include <optional>

#include "platform/files.h"
#include "platform/json_file.h"
#include "platform/log.h"
#include "publisher/QuenfallAnalyticsManager.h"

namespace {
constexpr const char* kFileName = "garage.json";
constexpr int32_t kMaxPrice = 1000000;

// "#rrggbb" only: a colour a designer can read in the file.
std::optional<Color> ParseColor(const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string text = value.get<std::string>();
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    // Each digit moves the sum four bits up and adds itself, so red ends in the high byte, green
    // in the middle and blue in the low one. For #ff4757 the first two digits give 15 * 16 + 15 =
    // 255, and all six give 0xff4757.
    unsigned rgb = 0;
    for (size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return std::nullopt;
        rgb = rgb * 16 + static_cast<unsigned>(digit);
    }
    return Color::Hex(rgb);
}

// Serves the file's prices, the remote prices and the ad reward, so one range holds for all three.
// Both ends count: 0 and 1000000 pass, 1000001 does not. The text "20" is refused, and so is 20.0,
// which JSON parsing keeps as a floating-point number.
std::optional<int32_t> ParsePrice(const nlohmann::json& value) {
    if (!value.is_number_integer()) return std::nullopt;
    // Compared in 64 bits before the cast: 4294967297 is refused here, while cut down to 32 bits
    // it would pass as 1.
    long long price = value.get<long long>();
    if (price < 0 || price > kMaxPrice) return std::nullopt;
    return static_cast<int32_t>(price);
}

struct Reader {
    std::string source;
    std::string error;

    // The result is false in every case, so a check can fail in one return statement and callers
    // can chain checks and stop at the first fault. Only the first message is kept.
    bool Fail(const std::string& path, const std::string& what) {
        if (error.empty()) error = source + ": " + path + ": " + what;
        return false;
    }
    bool String(const nlohmann::json& object, const std::string& at, const char* key, std::string& out) {
        auto it = object.find(key);
        if (it == object.end() || !it->is_string() || it->get<std::string>().empty()) {
            return Fail(JsonPathKey(at, key), "wants a text that is not empty");
        }
        out = it->get<std::string>();
        return true;
    }
    bool Colour(const nlohmann::json& object, const std::string& at, const char* key, Color& out) {
        auto it = object.find(key);
        std::optional<Color> c = it == object.end() ? std::nullopt : ParseColor(*it);
        if (!c) return Fail(JsonPathKey(at, key), "wants a colour written #rrggbb");
        out = *c;
        return true;
    }
    // Fills the item field by field, so after false it may hold half an entry and the caller must
    // drop it. The kind decides which further keys are wanted; keys that belong to the other kind
    // are not looked at.
    bool Item(const nlohmann::json& entry, const std::string& at, GarageItem& item) {
        if (!entry.is_object()) return Fail(at, "wants an object");
        std::string kind, style;
        if (!String(entry, at, "id", item.id) || !String(entry, at, "kind", kind) || !String(entry, at, "name", item.name)) {
            return false;
        }
        // The contains test has to come first: entry is const, and operator[] on a const object
        // needs the key to exist. A missing price ends in the same message as a bad one.
        auto price = entry.contains("price") ? ParsePrice(entry["price"]) : std::nullopt;
        if (!price) return Fail(JsonPathKey(at, "price"), "wants a whole number of diamonds from 0 to 1000000");
        item.price = *price;
        if (kind == "paint") {
            item.kind = GarageItemKind::Paint;
            return Colour(entry, at, "body", item.body) && Colour(entry, at, "stripe", item.stripe);
        }
        // Reading entry["kind"] is fine here because String has already found that key.
        if (kind != "wheels") return Fail(JsonPathKey(at, "kind"), "wants \"paint\" or \"wheels\", not " + JsonShown(entry["kind"]));
        item.kind = GarageItemKind::Wheels;
        if (!Colour(entry, at, "tyre", item.tyre) || !Colour(entry, at, "rim", item.rim) || !String(entry, at, "style", style)) {
            return false;
        }
        if (style == "classic") {
            item.style = WheelStyle::Classic;
        } else if (style == "sport") {
            item.style = WheelStyle::Sport;
        } else if (style == "chunky") {
            item.style = WheelStyle::Chunky;
        } else {
            return Fail(JsonPathKey(at, "style"), "wants \"classic\", \"sport\" or \"chunky\"");
        }
        return true;
    }
};

// The list is read anew for every screen and car: a bad remote value is said once a run.
void WarnOnce(const std::string& text) {
    // The text itself is the key, so faults with different wording are each logged once.
    static std::set<std::string> said;
    if (said.insert(text).second) Log::Warning(text);
}

// An unknown id and an id of the other kind both give false, so a wheel set cannot become the
// default paint.
bool KnownOfKind(const GarageCatalogue& catalogue, const std::string& id, GarageItemKind kind) {
    const GarageItem* item = catalogue.Find(id);
    return item && item->kind == kind;
}
}  // namespace

// The pointer goes into items_, so it is good only while this catalogue lives and its list does
// not change. Current returns by value: keep that catalogue in a variable before keeping a pointer
// from it.
const GarageItem* GarageCatalogue::Find(const std::string& id) const {
    for (const GarageItem& item : items_) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

// Keeps the order of the list. The pointers follow the same rule as the one from Find.
std::vector<const GarageItem*> GarageCatalogue::OfKind(GarageItemKind kind) const {
    std::vector<const GarageItem*> found;
    for (const GarageItem& item : items_) {
        if (item.kind == kind) found.push_back(&item);
    }
    return found;
}

bool GarageCatalogue::Read(const std::string& path, GarageCatalogue& out, std::string& error) {
    nlohmann::json root;
    if (!JsonFile::Read(path, root, error)) return false;
    Reader reader{path, {}};
    // Filled apart and moved into out only at the end, so a failed read leaves out as it was.
    GarageCatalogue made;
    auto fail = [&] {
        error = reader.error;
        return false;
    };
    if (!root.is_object()) {
        reader.Fail("$", "wants an object");
        return fail();
    }
    if (!reader.String(root, "$", "defaultPaint", made.defaultPaint_) ||
        !reader.String(root, "$", "defaultWheels", made.defaultWheels_)) {
        return fail();
    }
    // Without this key the reward keeps the class's 50. A key that is present with a bad value
    // still fails the file.
    if (root.contains("shopCoinsReward")) {
        auto coins = ParsePrice(root["shopCoinsReward"]);
        if (!coins) {
            reader.Fail("$.shopCoinsReward", "wants a whole number of diamonds from 0 to 1000000");
            return fail();
        }
        made.shopCoinsReward_ = *coins;
    }
    auto items = root.find("items");
    if (items == root.end() || !items->is_array()) {
        reader.Fail("$.items", "wants a list of items");
        return fail();
    }
    for (size_t i = 0; i < items->size(); ++i) {
        const std::string at = JsonPathIndex("$.items", i);
        // A new item each round, so the fields its kind does not set hold their defaults and not
        // the values of the entry before.
        GarageItem item;
        if (!reader.Item((*items)[i], at, item)) return fail();
        // Looks at the items taken so far, before this one is added, or it would find itself.
        // Unique ids let Find and the remote price table mean exactly one item.
        if (made.Find(item.id)) {
            reader.Fail(JsonPathKey(at, "id"), "\"" + item.id + "\" is listed twice");
            return fail();
        }
        made.items_.push_back(item);
    }
    // Checked after the loop, since a default may name an item anywhere in the list. An empty list
    // fails here too, so a list that was read has at least one paint and one wheel set.
    if (!KnownOfKind(made, made.defaultPaint_, GarageItemKind::Paint)) {
        reader.Fail("$.defaultPaint", "names no paint of the list");
        return fail();
    }
    if (!KnownOfKind(made, made.defaultWheels_, GarageItemKind::Wheels)) {
        reader.Fail("$.defaultWheels", "names no wheel set of the list");
        return fail();
    }
    out = std::move(made);
    return true;
}

// The car as it was before there was a garage: a garage with nothing else to sell.
GarageCatalogue GarageCatalogue::BuiltIn() {
    // Meets the same rules as a list that was read: unique ids, and defaults that name an item of
    // their own kind. The prices stay 0, the wheel style Classic and the reward 50, all from the
    // member defaults.
    GarageCatalogue built;
    GarageItem paint;
    paint.id = "paint.cherry";
    paint.kind = GarageItemKind::Paint;
    paint.name = "Cherry";
    paint.body = Color::Hex(0xff4757);
    paint.stripe = Color::White();
    GarageItem wheels;
    wheels.id = "wheels.classic";
    wheels.kind = GarageItemKind::Wheels;
    wheels.name = "Classic";
    wheels.tyre = Color::Hex(0x23252b);
    wheels.rim = Color::Hex(0xd8dde6);
    built.items_ = {paint, wheels};
    built.defaultPaint_ = paint.id;
    built.defaultWheels_ = wheels.id;
    return built;
}

// Prices, default ids and reward are handled apart, so a fault in one does not stop the others.
// Each value is checked before it replaces anything, so the rules kept by Read still hold
// afterwards.
void GarageCatalogue::ApplyRemoteConfiguration() {
    using QuenfallSDK::QuenfallAnalyticsManager;
    if (auto prices = QuenfallAnalyticsManager::GetRemoteConfigsValueAsString(kPricesKey)) {
        nlohmann::json table;
        std::string error;
        if (!JsonFile::Parse(*prices, std::string("remote configuration ") + kPricesKey, table, error)) {
            WarnOnce(error + "; the garage keeps its own prices");
        } else if (!table.is_object()) {
            WarnOnce(std::string("remote configuration ") + kPricesKey + ": wants an object of item -> price; the garage keeps its own prices");
        } else {
            for (auto it = table.begin(); it != table.end(); ++it) {
                GarageItem* item = nullptr;
                // Find gives a const pointer, so the list is searched here for an item that can be
                // written. Ids are unique, so at most one candidate matches.
                for (GarageItem& candidate : items_) {
                    if (candidate.id == it.key()) item = &candidate;
                }
                auto price = ParsePrice(*it);
                // One bad entry does not spoil the rest: if the table sets a listed item to 120
                // and an unknown one to 80, the first costs 120 and the second is only warned
                // about.
                if (!item || !price) {
                    WarnOnce(std::string("remote configuration ") + kPricesKey + ": " + JsonPathKey("$", it.key()) +
                                 ": no such item or not a price from 0 to 1000000; ignored");
                    continue;
                }
                item->price = *price;
            }
        }
    }
    // Here out is the default already in place, so an absent key or a refused id leaves it
    // unchanged.
    auto pick = [this](const char* key, GarageItemKind kind, std::string& out) {
        auto id = QuenfallAnalyticsManager::GetRemoteConfigsValueAsString(key);
        if (!id) return;
        if (KnownOfKind(*this, *id, kind)) {
            out = *id;
        } else {
            WarnOnce(std::string("remote configuration ") + key + ": \"" + *id + "\" names no " +
                         (kind == GarageItemKind::Paint ? "paint" : "wheel set") + " of the garage; ignored");
        }
    };
    pick(kDefaultPaintKey, GarageItemKind::Paint, defaultPaint_);
    pick(kDefaultWheelsKey, GarageItemKind::Wheels, defaultWheels_);
    if (auto coins = QuenfallAnalyticsManager::GetRemoteConfigsValueAsString(kShopCoinsKey)) {
        nlohmann::json value;
        std::string error;
        auto parsed = JsonFile::Parse(*coins, kShopCoinsKey, value, error) ? ParsePrice(value) : std::nullopt;
        // Stricter than the file, where 0 is allowed: a remote 75 is taken, while 0 passes
        // ParsePrice but is refused here and the earlier reward stays.
        if (parsed && *parsed > 0) {
            shopCoinsReward_ = *parsed;
        } else {
            WarnOnce(std::string("remote configuration ") + kShopCoinsKey + ": wants a whole number of diamonds above 0; ignored");
        }
    }
}

GarageCatalogue GarageCatalogue::Current() {
    // One read per asset folder: the list is the same for every car built in the run.
    static std::map<std::string, GarageCatalogue> read;
    const std::string path = AssetFolder::File(kFileName);
    auto it = read.find(path);
    if (it == read.end()) {
        GarageCatalogue catalogue;
        std::string error;
        // The fallback goes into the map as well, so a broken file is neither read nor logged
        // again for this path during the run.
        if (!Read(path, catalogue, error)) {
            Log::Error(error + "; the garage offers today's car alone");
            catalogue = BuiltIn();
        }
        it = read.emplace(path, std::move(catalogue)).first;
    }
    // A copy, so remote values do not reach the stored list. When a remote price is withdrawn, the
    // next call has the file's price again.
    GarageCatalogue current = it->second;
    current.ApplyRemoteConfiguration();
    return current;
}
