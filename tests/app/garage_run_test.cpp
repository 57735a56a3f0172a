// The garage and the rewarded ads as a player meets them in the convoy program itself: a scripted
// run that buys a paint, wins a level and triples its diamonds for an ad, loses the next level
// twice and skips it for another; and the garage and the ad overlay as the window draws them on
// a phone held upright, a wide window and a tablet, left in screens/ for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wcast-qual"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wuseless-cast"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "convoy_program.h"
#include "platform/stored_settings.h"
#include "storage/temp_data_folder.h"

namespace {

// Quick services, no consent form to answer and no banner, so the canvas fills the screen and a
// place on it is plain arithmetic.
void WriteServices(const TempDataFolder& folder) {
    std::ofstream(folder.File("services.json"))
        << R"({"ads": {"consentDialogState": "doesNotApply", "initializeDelay": 0.1, "loadDelay": 0.1, "bannerAdUnit": ""}})";
}

std::vector<nlohmann::json> Records(const TempDataFolder& folder, const std::string& file, const std::string& call) {
    std::vector<nlohmann::json> out;
    std::ifstream in(folder.File(file));
    std::string line;
    while (std::getline(in, line)) {
        auto record = nlohmann::json::parse(line, nullptr, false);
        if (!record.is_discarded() && record.value("call", "") == call) out.push_back(record);
    }
    return out;
}

std::vector<std::string> DesignEvents(const TempDataFolder& folder) {
    std::vector<std::string> ids;
    for (const auto& r : Records(folder, "analytics.jsonl", "designEvent")) ids.push_back(r["args"]["eventId"]);
    return ids;
}

int Count(const std::vector<std::string>& list, const std::string& item) {
    return static_cast<int>(std::count(list.begin(), list.end(), item));
}

// At 1080 x 1920 with no banner a canvas unit is a pixel: the places below are the screens' own
// layout, measured from the bottom left as the script's clicks are.
TEST(GarageRun, BuyAPaintWinTripleLoseTwiceAndSkip) {
    TempDataFolder folder;
    WriteServices(folder);
    StoredSettings::SetInt("Diamonds", 100);
    StoredSettings::Reopen();
    std::ofstream(folder.File("input.txt")) << R"(# start menu: the garage
60 click 540 365
# the lime paint, then buy it (80 diamonds), then back
120 click 625 980
150 click 540 125
180 click 110 1810
# play level 1: keep right over the first five diamonds, then win
240 click 540 570
300 down 540 400
302 move 560 400
304 move 600 400
306 move 640 400
308 move 675 400
520 up
540 key W
# the win menu: triple the diamonds for an ad, then on to level 2
640 click 335 550
700 click 540 550
# lose level 2 twice (nothing left to knock off throws the car), then skip it for an ad
800 key D
950 click 540 550
1050 key D
1200 click 540 720
1350 quit
)";
    ProgramOutcome run = RunConvoy(folder.Path(), "--headless --debug --size 1080x1920 --seed 3 --input '" +
                                                      folder.File("input.txt") + "' --data-dir '" + folder.Path() + "'");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("Level1 won diamonds 5 parts 10"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Level2 lost"), std::string::npos) << run.out;

    StoredSettings::Reopen();
    EXPECT_EQ(StoredSettings::GetInt("Diamonds", -1), 100 - 80 + 3 * 5) << "paid for the paint, the five earned three times";
    EXPECT_EQ(StoredSettings::GetString("GaragePaint", ""), "paint.lime");
    EXPECT_EQ(StoredSettings::GetString("GarageOwned", ""), "paint.lime");
    EXPECT_EQ(StoredSettings::GetInt("Level", 0), 3) << "won level 1, skipped level 2";
    EXPECT_EQ(StoredSettings::GetInt("MaxLevelReached", 0), 3);

    // The ad service shows each ad and pays each reward, and the game grants each once.
    std::vector<std::string> rewards;
    for (const auto& r : Records(folder, "ads.jsonl", "notify")) {
        if (r["args"]["event"] == "OnAdReceivedRewardEvent") rewards.push_back(r["args"]["unit"]);
    }
    EXPECT_EQ(Records(folder, "ads.jsonl", "showRewardedAd").size(), 2u);
    EXPECT_EQ(rewards.size(), 2u);
    EXPECT_EQ(Records(folder, "ads.jsonl", "showInterstitial").size(), 0u) << "none before level 4";
    const std::vector<std::string> events = DesignEvents(folder);
    EXPECT_EQ(Count(events, "garage:buy:paint.lime"), 1);
    EXPECT_EQ(Count(events, "ad:reward:ExtraCoins"), 1);
    EXPECT_EQ(Count(events, "ad:reward:SkipLevel"), 1);
    EXPECT_EQ(Count(events, "level:skip:2"), 1);
    // The skip is no completion: level 2 was never reported complete.
    for (const auto& r : Records(folder, "analytics.jsonl", "progressionEvent")) {
        EXPECT_FALSE(r["args"]["status"] == "Complete" && r["args"]["progression01"] == "2");
    }
}

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    bool Load(const std::string& path) {
        int channels = 0;
        unsigned char* data = stbi_load(path.c_str(), &width, &height, &channels, 3);
        if (!data) return false;
        rgb.assign(data, data + static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
        stbi_image_free(data);
        return true;
    }
    // The share of pixels (every other one each way) that `match` says yes to.
    template <class F> float Share(F match) const {
        int yes = 0, all = 0;
        for (int y = 0; y < height; y += 2) {
            for (int x = 0; x < width; x += 2) {
                const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
                ++all;
                if (match(p[0], p[1], p[2], x, y)) ++yes;
            }
        }
        return all ? float(yes) / float(all) : 0;
    }
};

bool Near(unsigned char a, int b, int tolerance = 10) { return std::abs(int(a) - b) <= tolerance; }

struct Shape {
    const char* name;
    int width, height;
};

TEST(GarageScreens, GarageAndAdOverlayAtThreeShapes) {
    const Shape shapes[] = {{"portrait", 540, 960}, {"landscape", 1280, 720}, {"tablet", 768, 1024}};
    std::filesystem::create_directories("screens");
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const std::string size = std::to_string(shape.width) + "x" + std::to_string(shape.height);
        const std::string garageShot = std::string("screens/garage_") + shape.name + ".png";
        const std::string adShot = std::string("screens/ad_overlay_") + shape.name + ".png";
        {
            TempDataFolder folder;
            WriteServices(folder);
            ProgramOutcome run = RunConvoy(folder.Path(), "--frames 90 --size " + size + " --seed 3 --scene GarageScene --screenshot '" +
                                                              std::filesystem::absolute(garageShot).string() + "' --data-dir '" + folder.Path() + "'",
                                           "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy");
            ASSERT_EQ(run.code, 0) << run.err;
        }
        {
            // The diamonds ad at the top right, under the balance (beside it on a wide screen): a
            // canvas unit is the smaller of the screen's two scales against 1080 x 1920.
            const float unit = std::min(shape.width / 1080.0f, shape.height / 1920.0f);
            const bool wide = shape.width > shape.height;
            const int x = int(shape.width - (wide ? 460 : 165) * unit), y = int(shape.height - (wide ? 110 : 255) * unit);
            TempDataFolder folder;
            WriteServices(folder);
            std::ofstream(folder.File("input.txt")) << "60 click " << x << " " << y << "\n";
            ProgramOutcome run = RunConvoy(folder.Path(), "--frames 120 --size " + size + " --seed 3 --scene GarageScene --input '" +
                                                              folder.File("input.txt") + "' --screenshot '" +
                                                              std::filesystem::absolute(adShot).string() + "' --data-dir '" + folder.Path() + "'",
                                           "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy");
            ASSERT_EQ(run.code, 0) << run.err;
            EXPECT_EQ(Records(folder, "ads.jsonl", "showRewardedAd").size(), 1u) << "the +50 button showed the ad";
        }

        Picture garage, ad;
        ASSERT_TRUE(garage.Load(garageShot));
        ASSERT_TRUE(ad.Load(adShot));
        EXPECT_EQ(garage.width, shape.width);
        // The list's cream card, whole: plenty of it, and none on the screen's edge.
        auto cream = [](unsigned char r, unsigned char g, unsigned char b, int, int) { return Near(r, 0xff) && Near(g, 0xf8) && Near(b, 0xec); };
        EXPECT_GT(garage.Share(cream), 0.08f);
        const int w = garage.width, h = garage.height;
        EXPECT_EQ(garage.Share([&](unsigned char r, unsigned char g, unsigned char b, int px, int py) {
                      return (px < 2 || py < 2 || px >= w - 2 || py >= h - 2) && cream(r, g, b, px, py);
                  }),
                  0.0f);
        // The car in today's red paint turns on its stand, beside the card.
        EXPECT_GT(garage.Share([](unsigned char r, unsigned char g, unsigned char b, int, int) { return r > 170 && g < 110 && b < 120; }),
                  0.01f);
        // The ad covers the screen: dark all round its blue card, which says it is an ad.
        EXPECT_GT(ad.Share([](unsigned char r, unsigned char g, unsigned char b, int, int) { return r < 45 && g < 45 && b < 50; }), 0.4f);
        EXPECT_GT(ad.Share([](unsigned char r, unsigned char g, unsigned char b, int, int) {
                      return Near(r, 0x3a, 16) && Near(g, 0x86, 16) && Near(b, 0xff, 16);
                  }),
                  0.05f);
        EXPECT_LT(ad.Share(cream), 0.01f) << "nothing of the garage shows through";
    }
}

}  // namespace
