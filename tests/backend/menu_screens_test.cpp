// The game's own screens as the window draws them: for each menu and form, the colours at the
// places the canvas model put its panels and buttons, with the banner showing at the bottom.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content/content.h"
#include "content/publisher_services.h"
#include "engine/canvas/canvas_draw_list.h"
#include "engine/services/service_support.h"
#include "flow/GameMonitor.h"
#include "platform/audio.h"
#include "platform/canvas.h"
#include "platform/files.h"
#include "platform/stored_settings.h"
#include "shop/Garage.h"
#include "storage/PlayerPrefsWrapper.h"
#include "window_fixture.h"

namespace {

// A colour expected at a point of an element, given as fractions of its drawn rectangle.
struct Spot {
    // Name of the scene object, looked up by Find, so it must be active when the spots are
    // checked.
    const char* element;
    // {0, 0} is the top left corner and {1, 1} the bottom right. Points near an edge, such as
    // {0.08, 0.5}, keep clear of a label in the middle.
    Vec2 at;
    Color expected;
};

Color Hex(unsigned rgb) { return Color::Hex(rgb); }

class MenuScreens : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A writable array, because mkdtemp replaces the X's in place with the name it made.
        char pattern[] = "/tmp/convoy-screens-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        DataFolder::SetPath(folder_);
        // Written before the services start. The short ad delays leave the one second run below
        // enough room for the banner that the tests look for.
        std::ofstream(Files::Join(folder_, "services.json")) << R"({"ads": {"initializeDelay": 0.1, "loadDelay": 0.1}})";
        // Flags and settings are read afresh once the path has changed, so values held from an
        // earlier folder do not carry over.
        services::ConsentFlags::Reload();
        StoredSettings::Reopen();
        engine_->AddInputSource(&finger_);
        RegisterContent();
        StartPublisherServices();
        engine_->LoadSceneNow(StartSceneName());
        engine_->RunSeconds(1.0);
    }
    void TearDown() override {
        // The engine was given the address of a member of this fixture, so it must let go of it
        // before the fixture is destroyed. The engine may be null if the base set-up failed.
        if (engine_) engine_->RemoveInputSource(&finger_);
        WindowTest::TearDown();
        StoredSettings::Reopen();
        DataFolder::SetPath("");
        std::error_code ignored;
        // With an error code the removal reports failure instead of throwing, so a leftover file
        // cannot fail the test.
        std::filesystem::remove_all(folder_, ignored);
    }

    // Returns the first match or null. Hidden objects and those awaiting removal are skipped,
    // because a screen on its way out may still hold the same name. The walk cannot be stopped
    // early, hence the check on found.
    static SceneObject* Find(const std::string& name) {
        SceneObject* found = nullptr;
        SceneObject::ForEachLoadedObject([&](SceneObject& o) {
            if (!found && o.Name() == name && o.ActiveInHierarchy() && !o.IsPendingRemoval()) found = &o;
        });
        return found;
    }

    // Presses and releases at the centre of the element in two separate frames, so the engine sees
    // a held pointer in between. If the name is missing, the assertion leaves Tap but not the test
    // that called it.
    void Tap(const std::string& name) {
        SceneObject* target = Find(name);
        ASSERT_NE(target, nullptr) << name;
        const Vec2 at = RectTransform::Of(*target)->ScreenRect().Center();
        finger_.Down(at);
        engine_->RunFrames(1);
        finger_.Up(at);
        engine_->RunFrames(1);
    }

    // Each spot shows its colour where the draw list put its element.
    void ExpectSpots(const std::vector<Spot>& spots) {
        // The picture and the draw list must describe the same frame, so callers run frames first
        // and change nothing before this call.
        const FrameImage& image = window_->LastFrame();
        const CanvasDrawList& list = CanvasDrawList::Current();
        for (const Spot& spot : spots) {
            SCOPED_TRACE(spot.element);
            SceneObject* object = Find(spot.element);
            ASSERT_NE(object, nullptr);
            Graphic* graphic = object->GetComponent<Graphic>();
            ASSERT_NE(graphic, nullptr);
            const CanvasDrawItem* item = nullptr;
            // There is no break: if an element has several items in the list, the last one is
            // used.
            for (const CanvasDrawItem& i : list.items) {
                if (i.element == graphic->InstanceId()) item = &i;
            }
            ASSERT_NE(item, nullptr) << "drawn";
            // For a rectangle at x 50 that is 200 wide, a fraction of 0.08 gives 50 + 16 = 66. The
            // fraction of a pixel is cut off.
            const int x = int(item->rect.x + item->rect.width * spot.at.x);
            const int y = int(item->rect.y + item->rect.height * spot.at.y);
            const Color seen = image.At(x, y);
            // Allows each colour a difference of about six steps out of 255.
            EXPECT_TRUE(Near(seen, spot.expected, 6.0f / 255.0f))
                << "at (" << x << ", " << y << ") " << Describe(seen) << ", wanted " << Describe(spot.expected);
        }
    }

    // The banner strip along the bottom edge, white, with the screen above it clear of it.
    void ExpectBanner() {
        const FrameImage& image = window_->LastFrame();
        // Image rows count from the top, so kHeight - 2 is the second row from the bottom.
        EXPECT_TRUE(Near(image.At(kWidth / 2, kHeight - 2), Color::White())) << Describe(image.At(kWidth / 2, kHeight - 2));
    }

    class Finger : public InputSource {
    public:
        // Hands over what Down and Up queued since the last poll, then clears it, so each event is
        // delivered once. The time argument is not used.
        void Poll(long long, std::vector<InputEvent>& out) override {
            out.insert(out.end(), pending_.begin(), pending_.end());
            pending_.clear();
        }
        void Down(Vec2 at) { pending_.push_back({InputEvent::Type::PointerDown, at}); }
        void Up(Vec2 at) { pending_.push_back({InputEvent::Type::PointerUp, at}); }

    private:
        std::vector<InputEvent> pending_;
    };

    // Left beside the test program for a person to look at: screens/NAME.png.
    void SaveShot(const std::string& name) {
        std::filesystem::create_directories("screens");
        std::string error;
        EXPECT_TRUE(window_->SavePng("screens/" + name + ".png", error)) << error;
    }

    std::string folder_;
    Finger finger_;
};

TEST_F(MenuScreens, ConsentFormDataSettingsAndStartMenu) {
    ExpectBanner();
    ExpectSpots({
        {"ConsentForm", {0.03f, 0.5f}, Hex(0xfff8ec)},
        {"AcceptButton Face", {0.08f, 0.5f}, Hex(0x43c463)},
        {"ChooseButton Face", {0.08f, 0.5f}, Hex(0x3a86ff)},
    });

    Tap("ChooseButton");
    engine_->RunFrames(2);
    // Nothing is ticked before the player has chosen: both switches show off.
    ExpectSpots({
        {"ManageDataSettings", {0.03f, 0.5f}, Hex(0xfff8ec)},
        {"DoneButton Face", {0.08f, 0.5f}, Hex(0x43c463)},
        {"AnalyticsRow Switch", {0.8f, 0.5f}, Hex(0xc9ccd6)},
        {"AdvertisingRow Switch", {0.8f, 0.5f}, Hex(0xc9ccd6)},
    });
    Tap("AnalyticsRow Switch");
    Tap("AdvertisingRow Switch");
    engine_->RunSeconds(0.5);
    ExpectSpots({
        {"AnalyticsRow Switch On", {0.2f, 0.5f}, Hex(0x43c463)},
        {"AdvertisingRow Switch On", {0.2f, 0.5f}, Hex(0x43c463)},
    });
    Tap("DoneButton");
    engine_->RunFrames(2);

    ExpectBanner();
    ExpectSpots({
        {"PlayButton Face", {0.08f, 0.5f}, Hex(0x43c463)},
        {"LevelCard", {0.5f, 0.06f}, Hex(0xfff8ec)},
        {"PrivacyButton Face", {0.08f, 0.5f}, Hex(0xffffff)},
        {"SoundToggle On", {0.5f, 0.15f}, Hex(0x3a86ff)},
        {"VibrationToggle On", {0.5f, 0.15f}, Hex(0x3a86ff)},
    });
    // Switched off, the sound switch turns grey and the game falls silent.
    Tap("SoundToggle");
    engine_->RunFrames(1);
    ExpectSpots({{"SoundToggle", {0.5f, 0.15f}, Hex(0xa4a8b8)}});
    EXPECT_TRUE(AudioListener::Muted());
}

TEST_F(MenuScreens, HudPauseWinAndFailMenus) {
    Tap("AcceptButton");
    Tap("PlayButton");
    engine_->RunSeconds(1.0);
    ExpectBanner();
    // The empty part of the progress bar is solid: the road does not show through it.
    ExpectSpots({
        {"Progressbar", {0.9f, 0.5f}, Hex(0x4a4e69)},
        {"LevelBadge", {0.5f, 0.12f}, Hex(0xffb703)},
        {"PauseButton", {0.5f, 0.12f}, Hex(0x3a86ff)},
        {"RestartButton", {0.5f, 0.12f}, Hex(0xfb8500)},
    });

    Tap("PauseButton");
    engine_->RunFrames(30);
    ExpectSpots({
        {"PauseMenu Ribbon", {0.06f, 0.5f}, Hex(0x3a86ff)},
        {"PauseMenu", {0.04f, 0.5f}, Hex(0xfff8ec)},
        {"ResumeButton Face", {0.08f, 0.5f}, Hex(0x43c463)},
        {"MainMenuButton Face", {0.08f, 0.5f}, Hex(0xffb703)},
        {"QuitButton Face", {0.08f, 0.5f}, Hex(0xef476f)},
    });
    Tap("ResumeButton");
    engine_->RunFrames(30);

    GameMonitor::Instance()->Win();
    engine_->RunSeconds(1.0);
    ExpectSpots({
        {"WinMenu Ribbon", {0.06f, 0.5f}, Hex(0xffb703)},
        {"WinDiamonds", {0.93f, 0.5f}, Hex(0xe3efff)},
        {"NextLevelButton Face", {0.08f, 0.5f}, Hex(0x43c463)},
    });
    Tap("NextLevelButton");
    engine_->RunSeconds(1.0);

    GameMonitor::Instance()->Fail();
    engine_->RunSeconds(1.0);
    ExpectBanner();
    ExpectSpots({
        {"FailMenu Ribbon", {0.06f, 0.5f}, Hex(0xef476f)},
        {"FailIconDisc", {0.5f, 0.08f}, Hex(0xffe1e8)},
        {"TryAgainButton Face", {0.08f, 0.5f}, Hex(0xef476f)},
    });
}

// The garage: the list whole on its card, the car turning above it in the paint looked at, the
// balance at the top; a purchase takes the price off the balance and puts the paint on the car.
TEST_F(MenuScreens, GarageShowsTheCarAndSellsAPaint) {
    PlayerPrefsWrapper::SetDiamonds(300);
    Tap("AcceptButton");
    Tap("GarageButton");
    engine_->RunSeconds(1.0);
    Tap("Item paint.grape");
    engine_->RunSeconds(0.5);
    SaveShot("garage");
    ExpectSpots({
        {"GarageCard", {0.5f, 0.02f}, Hex(0xfff8ec)},
        {"GarageActionButton Face", {0.08f, 0.5f}, Hex(0x43c463)},
        {"Item paint.grape Face", {0.5f, 0.5f}, Hex(0x8e44ad)},
    });
    EXPECT_EQ(Find("GarageBalance Count Text")->GetComponent<TextLabel>()->Text(), "300");
    // The car stands beside the card, not under it: off the card the new paint shows.
    const FrameImage& image = window_->LastFrame();
    DrawRect card{};
    for (const CanvasDrawItem& item : CanvasDrawList::Current().items) {
        if (item.element == Find("GarageCard")->GetComponent<Graphic>()->InstanceId()) card = item.rect;
    }
    int painted = 0;
    for (int y = 0; y < image.height; y += 3) {
        for (int x = 0; x < image.width; x += 3) {
            if (x >= card.x && x < card.x + card.width && y >= card.y && y < card.y + card.height) continue;
            Color c = image.At(x, y);
            if (c.r > c.g + 0.15f && c.b > c.g + 0.2f && c.r > 0.3f) ++painted;
        }
    }
    EXPECT_GT(painted, 40) << "the car in the paint looked at";
    Tap("GarageActionButton");
    engine_->RunSeconds(0.5);
    EXPECT_EQ(PlayerPrefsWrapper::Diamonds(), 140);
    EXPECT_EQ(Find("GarageBalance Count Text")->GetComponent<TextLabel>()->Text(), "140");
    EXPECT_EQ(StoredSettings::GetString(Garage::kPaintKey, ""), "paint.grape");
    EXPECT_EQ(Find("Item paint.grape Note Text")->GetComponent<TextLabel>()->Text(), "ON");
}

}  // namespace
