// The garage's list, its stored purchases and the car that wears them: prices and the default
// car from the assets and remote configuration, purchases that pay and record in one
// transaction whatever a kill cuts off, and a car whose parts keep their order in any look.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assembly/CarCompositor.h"
#include "content/car_templates.h"
#include "content/character_templates.h"
#include "engine/services/analytics_service.h"
#include "platform/log.h"
#include "platform/scenes.h"
#include "platform/stored_settings.h"
#include "platform/templates.h"
#include "services/service_fixture.h"
#include "shop/Garage.h"
#include "storage/PlayerPrefsWrapper.h"
#include "storage/temp_data_folder.h"

namespace {

// Runs the garage on an empty store and a started engine, so each test begins with nothing bought
// and with the prices of the assets.
class GarageTest : public ServiceTest {
protected:
    // The base class sets the new data folder first; reopening afterwards points the stored
    // settings at it and not at the folder of the test before.
    void SetUp() override {
        ServiceTest::SetUp();
        StoredSettings::Reopen();
        StartRun();
        engine_->RunFrames(1);
    }
    // Runs in the reverse order of SetUp: the store is reopened while its folder still exists,
    // before the base class deletes it.
    void TearDown() override {
        StoredSettings::Reopen();
        ServiceTest::TearDown();
    }
    // Needs a running engine. The frame after the push lets the values take effect, so callers can
    // read the catalogue straight away.
    void Remote(const nlohmann::json& values) {
        AnalyticsService::Get().PushRemoteConfigs(values);
        engine_->RunFrames(1);
    }
    // The stored text itself, ids joined by commas in the order they were obtained; empty when
    // nothing was bought or given.
    static std::string Owned() { return StoredSettings::GetString(Garage::kOwnedKey, ""); }
};

TEST_F(GarageTest, TheShippedGarageSellsSixPaintsAndThreeWheelSetsAndTodaysCarIsFree) {
    GarageCatalogue catalogue = GarageCatalogue::Current();
    // Lower bounds, so adding items to the assets does not break the test, while the default car
    // below is fixed exactly.
    EXPECT_GE(catalogue.OfKind(GarageItemKind::Paint).size(), 6u);
    EXPECT_GE(catalogue.OfKind(GarageItemKind::Wheels).size(), 3u);
    EXPECT_EQ(catalogue.DefaultPaint(), "paint.cherry");
    EXPECT_EQ(catalogue.DefaultWheels(), "wheels.classic");
    CarLook look = Garage::ChosenLook();
    EXPECT_EQ(look.paint.body, Color::Hex(0xff4757)) << "the car every level was driven in until now";
    EXPECT_EQ(look.wheels.style, WheelStyle::Classic);
    // Nothing has been bought in this folder, so owning an item must come down to its price being
    // 0.
    for (const GarageItem& item : catalogue.Items()) {
        EXPECT_EQ(Garage::Owns(catalogue, item.id), item.price == 0) << item.id;
    }
}

TEST_F(GarageTest, ABrokenListNamesTheFileAndThePlace) {
    struct Case {
        const char* text;
        const char* place;
    };
    // One valid paint and one valid wheel set. The cases add a single fault to them, so the
    // reported place can only be that fault's.
    const std::string paint = R"({"id": "p", "kind": "paint", "name": "P", "price": 0, "body": "#ff0000", "stripe": "#ffffff"})";
    const std::string wheels = R"({"id": "w", "kind": "wheels", "name": "W", "price": 0, "tyre": "#000000", "rim": "#ffffff", "style": "classic"})";
    // Wraps the items into a whole file. The defaults name the two valid items unless a case
    // passes its own.
    auto file = [&](const std::string& items, const std::string& defaults = R"("defaultPaint": "p", "defaultWheels": "w")") {
        return "{" + defaults + R"(, "items": [)" + items + "]}";
    };
    // Indexes count from zero: a faulty item put first is items[0], and the repeated paint in
    // third place is items[2]. The last cases break a default or the list itself, so their place
    // has no index.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {file(paint + "," + wheels + "," + paint), "$.items[2].id: \"p\" is listed twice"},
        {file(R"({"id": "q", "kind": "paint", "name": "Q", "price": 5, "body": "red", "stripe": "#ffffff"},)" + paint + "," + wheels), "$.items[0].body"},
        {file(R"({"id": "q", "kind": "hat", "name": "Q", "price": 5},)" + paint + "," + wheels), "$.items[0].kind"},
        {file(R"({"id": "q", "kind": "paint", "name": "Q", "price": -5, "body": "#ff0000", "stripe": "#ffffff"},)" + paint + "," + wheels), "$.items[0].price"},
        {file(R"({"id": "q", "kind": "wheels", "name": "Q", "price": 5, "tyre": "#000000", "rim": "#ffffff", "style": "square"},)" + paint + "," + wheels), "$.items[0].style"},
        {file(paint + "," + wheels, R"("defaultPaint": "w", "defaultWheels": "w")"), "$.defaultPaint"},
        {file(paint), "$.defaultWheels"},
        {R"({"defaultPaint": "p", "defaultWheels": "w", "items": 3})", "$.items"},
    };
    const std::string path = Files::Join(folder_, "garage.json");
    for (const auto& [text, place] : cases) {
        SCOPED_TRACE(place);
        // Opening the stream replaces the text of the previous case, and the temporary closes it
        // before Read opens the file.
        std::ofstream(path) << text;
        GarageCatalogue read;
        std::string error;
        EXPECT_FALSE(GarageCatalogue::Read(path, read, error));
        // The error must begin with the path, a colon and the place; the wording after that is
        // left free.
        EXPECT_EQ(error.rfind(path + ": " + place, 0), 0u) << error;
    }
}

TEST_F(GarageTest, RemoteConfigurationSetsPricesAndTheDefaultCarAndBadValuesAreIgnored) {
    LogCapture log;
    // The prices travel as JSON text inside a string. Each entry is judged by itself: 5 and 0 are
    // taken, the unknown item is warned about, and -1 leaves wheels.sport at 150.
    Remote({{GarageCatalogue::kPricesKey, R"({"paint.ocean": 5, "paint.gold": 0, "paint.none": 3, "wheels.sport": -1})"},
            {GarageCatalogue::kDefaultPaintKey, "paint.lime"},
            {GarageCatalogue::kDefaultWheelsKey, "paint.ocean"},
            {GarageCatalogue::kShopCoinsKey, "75"}});
    GarageCatalogue catalogue = GarageCatalogue::Current();
    EXPECT_EQ(catalogue.Find("paint.ocean")->price, 5);
    EXPECT_EQ(catalogue.Find("paint.gold")->price, 0);
    EXPECT_EQ(catalogue.Find("wheels.sport")->price, 150) << "a negative price is no price";
    EXPECT_EQ(catalogue.DefaultPaint(), "paint.lime");
    EXPECT_EQ(catalogue.DefaultWheels(), "wheels.classic") << "a paint is no wheel set";
    EXPECT_EQ(catalogue.ShopCoinsReward(), 75);
    // paint.lime has not been bought; being named as the default is what makes it owned.
    EXPECT_TRUE(Garage::Owns(catalogue, "paint.lime")) << "the default car is the player's";
    EXPECT_EQ(Garage::ChosenLook().paint.id, "paint.lime");
    EXPECT_TRUE(HasLine(log, "$[\"paint.none\"]: no such item", LogLevel::Warning));
    EXPECT_TRUE(HasLine(log, "garageDefaultWheels: \"paint.ocean\" names no wheel set", LogLevel::Warning));

    Remote({{GarageCatalogue::kPricesKey, "not json"}});
    // Text that cannot be parsed drops the whole price list: paint.ocean goes back to 60 from the
    // assets, not to the 5 of the earlier push.
    EXPECT_EQ(GarageCatalogue::Current().Find("paint.ocean")->price, 60) << "the assets' prices stand";
}

TEST_F(GarageTest, BuyingPaysAndPutsTheItemOnAndEveryRefusalChangesNothing) {
    GarageCatalogue catalogue = GarageCatalogue::Current();
    PlayerPrefsWrapper::SetDiamonds(100);
    // paint.ocean costs 60, so 100 - 60 = 40 diamonds stay. Buying also puts the item on, without
    // a separate Choose.
    EXPECT_EQ(Garage::Buy(catalogue, "paint.ocean"), Garage::Outcome::Done);
    EXPECT_EQ(PlayerPrefsWrapper::Diamonds(), 40);
    EXPECT_EQ(Owned(), "paint.ocean");
    EXPECT_EQ(Garage::ChosenLook().paint.id, "paint.ocean");

    struct Refusal {
        const char* what;
        Garage::Outcome outcome;
    };
    const Refusal refusals[] = {
        {"paint.ocean", Garage::Outcome::AlreadyOwned},
        {"paint.cherry", Garage::Outcome::AlreadyOwned},
        {"paint.gold", Garage::Outcome::TooFewDiamonds},
        {"paint.none", Garage::Outcome::NoSuchItem},
    };
    // Diamonds, purchases and look are checked after every refusal, so a purchase that stops
    // halfway would show. paint.cherry counts as owned without ever being stored.
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(Garage::Buy(catalogue, r.what), r.outcome);
        EXPECT_EQ(PlayerPrefsWrapper::Diamonds(), 40);
        EXPECT_EQ(Owned(), "paint.ocean");
        EXPECT_EQ(Garage::ChosenLook().paint.id, "paint.ocean");
    }
    // Choosing is not a way round paying: an item that is not owned is refused, while the free
    // paint.cherry can be put back on.
    EXPECT_EQ(Garage::Choose(catalogue, "paint.gold"), Garage::Outcome::NotOwned);
    EXPECT_EQ(Garage::Choose(catalogue, "paint.cherry"), Garage::Outcome::Done);
    EXPECT_EQ(Garage::ChosenLook().paint.id, "paint.cherry");
    EXPECT_EQ(Garage::Grant(catalogue, "wheels.sport"), Garage::Outcome::Done);
    EXPECT_EQ(PlayerPrefsWrapper::Diamonds(), 40) << "a gift costs nothing";
    EXPECT_EQ(Owned(), "paint.ocean,wheels.sport");
    EXPECT_EQ(Garage::ChosenLook().wheels.id, "wheels.sport");
    EXPECT_EQ(Garage::AdOffer(catalogue), "paint.lime") << "the cheapest item not owned";

    // A choice edited by hand onto an item never bought is not worn.
    StoredSettings::SetString(Garage::kPaintKey, "paint.gold");
    // Ownership is checked again when the look is read, and an item not owned falls back to the
    // default paint.
    EXPECT_EQ(Garage::ChosenLook().paint.id, "paint.cherry");
}

// Reads in binary, so that database bytes come through unchanged. A missing file gives an empty
// string.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A kill while the purchase reaches the disk leaves the log cut anywhere: whatever is cut off,
// the next run finds the diamonds and the item together, paid and bought or neither.
TEST_F(GarageTest, AKillAnywhereInAPurchaseLeavesThePriceAndTheItemTogether) {
    GarageCatalogue catalogue = GarageCatalogue::Current();
    PlayerPrefsWrapper::SetDiamonds(500);
    const std::string db = Files::Join(folder_, "settings.db");
    StoredSettings::Reopen();
    // Moves everything logged so far into settings.db and empties the log, so the log read later
    // holds the purchase alone. The first field of the answer is the busy flag; 0 means nothing
    // blocked the checkpoint.
    ASSERT_EQ(RunCommand("sqlite3 '" + db + "' 'PRAGMA wal_checkpoint(TRUNCATE)' | cut -d'|' -f1"), "0");
    const std::string before = ReadBytes(db);
    ASSERT_EQ(Garage::Buy(catalogue, "paint.grape"), Garage::Outcome::Done);
    // Read while the store is still open, because SQLite normally folds the log into the database
    // and deletes it when the last connection closes.
    const std::string wal = ReadBytes(db + "-wal");
    ASSERT_EQ(CommitsInLog(db), 1) << "the price and the item in one transaction";
    StoredSettings::Reopen();

    const std::string cutFolder = Files::Join(folder_, "after-kill");
    int paid = 0, untouched = 0;
    // Steps by 97 bytes, then jumps to the exact end: a log of 250 bytes would be cut at 0, 97,
    // 194 and 250. The whole log is therefore among the cases.
    for (size_t cut = 0; cut <= wal.size(); cut += cut + 97 < wal.size() ? 97 : std::max<size_t>(1, wal.size() - cut)) {
        SCOPED_TRACE("log cut at byte " + std::to_string(cut) + " of " + std::to_string(wal.size()));
        // Each cut starts from an empty folder, so nothing that an earlier recovery wrote can
        // influence this one.
        std::filesystem::remove_all(cutFolder);
        std::filesystem::create_directories(cutFolder);
        std::ofstream(Files::Join(cutFolder, "settings.db"), std::ios::binary) << before;
        std::ofstream(Files::Join(cutFolder, "settings.db-wal"), std::ios::binary) << wal.substr(0, cut);
        // The folder has to change before the store is reopened, or the old database would be read
        // again.
        DataFolder::SetPath(cutFolder);
        StoredSettings::Reopen();
        const int32_t diamonds = PlayerPrefsWrapper::Diamonds();
        const bool owned = Garage::Owns(catalogue, "paint.grape");
        const std::string chosen = Garage::ChosenLook().paint.id;
        if (owned) {
            ++paid;
            // paint.grape costs 160: 500 - 160 = 340. Diamonds, ownership and chosen paint must
            // all come from the same side of the purchase.
            EXPECT_EQ(diamonds, 340);
            EXPECT_EQ(chosen, "paint.grape");
        } else {
            ++untouched;
            EXPECT_EQ(diamonds, 500);
            EXPECT_EQ(chosen, "paint.cherry");
        }
        StoredSettings::Reopen();
        // The fixture's own folder is put back, so the next pass and TearDown do not work on the
        // copy.
        DataFolder::SetPath(folder_);
        if (cut == wal.size()) break;
    }
    // Shows that the sweep really tried both sides: more than ten cuts before the commit took
    // effect, and at least the uncut log after it.
    EXPECT_GT(untouched, 10);
    EXPECT_GE(paid, 1) << "the whole log holds the purchase";
}

// Every look builds the same car: the same parts in the same order, so pickups, the chain and
// knocks go as they always went; only the paint and the wheels differ.
TEST_F(GarageTest, EveryLookBuildsTheSamePartsInTheSameOrder) {
    RegisterCharacterTemplates();
    RegisterCarTemplates();
    Scenes::Register("GarageTestScene", [](Scene&) {});
    engine_->LoadSceneNow("GarageTestScene");
    // Builds a car from the template, copies its part names in order and destroys it. The names
    // are copied as strings because the parts go with the car.
    auto partsOf = [&] {
        SceneObject* car = Instantiate(Templates::Find(car_templates::kMainCar), Vec3(0), Quat(1, 0, 0, 0));
        std::vector<std::string> names;
        for (const auto& part : car->GetComponent<CarCompositor>()->_carParts) names.push_back(part->Name());
        Destroy(car);
        return names;
    };
    const std::vector<std::string> today = partsOf();
    ASSERT_EQ(today.size(), 9u);
    GarageCatalogue catalogue = GarageCatalogue::Current();
    // Enough for both purchases, and buying puts each item on, so the next car built wears the new
    // paint and wheels.
    PlayerPrefsWrapper::SetDiamonds(1000);
    ASSERT_EQ(Garage::Buy(catalogue, "paint.midnight"), Garage::Outcome::Done);
    ASSERT_EQ(Garage::Buy(catalogue, "wheels.chunky"), Garage::Outcome::Done);
    EXPECT_EQ(partsOf(), today);
}

}  // namespace
