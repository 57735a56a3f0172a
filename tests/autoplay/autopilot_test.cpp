// The whole game from the start menu: the autopilot presses play like a player, wins Level1
// and the stored settings show it.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "autoplay/autopilot.h"
#include "content/content.h"
#include "engine/engine.h"
#include "platform/files.h"
#include "platform/scenes.h"
#include "publisher/QuenfallPrivacyUIManager.h"
#include "storage/PlayerPrefsWrapper.h"

namespace {

TEST(Autopilot, WinsTheFirstLevelFromTheStartMenu) {
    auto dir = std::filesystem::temp_directory_path() / ("convoy-autopilot-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    DataFolder::SetPath(dir.string());
    {
        EngineSettings settings;
        settings.seed = 1;
        Engine engine(settings);
        RegisterContent();
        Autopilot autopilot(1);
        engine.AddInputSource(&autopilot);
        engine.LoadSceneNow(StartSceneName());
        ASSERT_EQ(StartSceneName(), "StartMenuScene");
        for (int i = 0; i < 60 * 120 && !engine.QuitRequested(); ++i) engine.RunFrame(1.0 / 60.0);
        ASSERT_TRUE(engine.QuitRequested()) << "one level ended within two minutes of play";
        ASSERT_EQ(autopilot.Results().size(), 1u);
        const AutopilotLevelResult& result = autopilot.Results()[0];
        EXPECT_EQ(result.scene, "Level1");
        EXPECT_TRUE(result.won) << Autopilot::SummaryLine(result);
        EXPECT_GT(result.parts, 0);
        EXPECT_EQ(PlayerPrefsWrapper::Level(), 2);
        EXPECT_EQ(PlayerPrefsWrapper::MaxLevelReached(), 2);
        EXPECT_EQ(PlayerPrefsWrapper::Diamonds(), result.diamonds) << "every diamond of the run came from the level";
        EXPECT_GT(result.diamonds, 0);
        // The level's own time: the track takes seconds to drive, and the run began before it, at the start menu.
        EXPECT_GT(result.seconds, 10.0);
        EXPECT_LT(result.seconds, engine.GetClock().unscaledTime);
        engine.RemoveInputSource(&autopilot);
    }
    // The settings are stored, not just held: a new engine on the same folder reads them back.
    {
        Engine engine;
        EXPECT_EQ(PlayerPrefsWrapper::Level(), 2);
        EXPECT_GT(PlayerPrefsWrapper::Diamonds(), 0);
    }
    DataFolder::SetPath("");
    std::filesystem::remove_all(dir);
}

// The bot keeps the form's button once it has seen it; a form made afresh later is answered too.
TEST(Autopilot, AnswersEachConsentFormThatShows) {
    auto dir = std::filesystem::temp_directory_path() / ("convoy-autopilot-consent-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    DataFolder::SetPath(dir.string());
    {
        Engine engine;
        RegisterContent();
        Autopilot autopilot;
        engine.AddInputSource(&autopilot);
        engine.LoadSceneNow(StartSceneName());
        auto formUp = [] {
            auto* ui = QuenfallSDK::QuenfallPrivacyUIManager::Instance();
            return ui && ui->ConsentForm && ui->ConsentForm->ActiveInHierarchy();
        };
        engine.RunFrames(30);
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            auto* ui = QuenfallSDK::QuenfallPrivacyUIManager::Instance();
            ASSERT_NE(ui, nullptr);
            if (round == 2) {
                // A fresh set of screens: the button seen before is gone with the old ones.
                Destroy(&ui->Owner());
                engine.RunFrame(1.0 / 60.0);
                ui = QuenfallSDK::QuenfallPrivacyUIManager::Instance();
                ASSERT_NE(ui, nullptr);
            }
            ui->ShowConsent();
            ASSERT_TRUE(formUp());
            for (int i = 0; i < 120 && formUp(); ++i) engine.RunFrame(1.0 / 60.0);
            EXPECT_FALSE(formUp()) << "answered within two seconds";
        }
        engine.RemoveInputSource(&autopilot);
    }
    DataFolder::SetPath("");
    std::filesystem::remove_all(dir);
}

TEST(Autopilot, SummaryLineGivesTheLevelsSimulatedSeconds) {
    AutopilotLevelResult won{"Level3", true, 4, 12, 20.6};
    EXPECT_EQ(Autopilot::SummaryLine(won), "Level3 won diamonds 4 parts 12 seconds 20.60");
    AutopilotLevelResult lost{"Level13", false, 0, 0, 4.6333333};
    EXPECT_EQ(Autopilot::SummaryLine(lost), "Level13 lost diamonds 0 parts 0 seconds 4.63");
}

}  // namespace
