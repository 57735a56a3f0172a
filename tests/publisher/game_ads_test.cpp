// The game's use of the advertising manager: rewarded ads that grant only on the reward for
// their own purpose, and interstitials only in the breaks between levels, from the first level
// that has them and never inside the spacing after the last interstitial or rewarded ad, on the
// simulated clock, with the stand-in ad service going through each ad at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/services/analytics_service.h"
#include "platform/log.h"
#include "publisher/QuenfallAdvertisingManager.h"
#include "publisher/publisher_fixture.h"
#include "shop/InterstitialBreaks.h"
#include "shop/RewardedAds.h"
#include "storage/temp_data_folder.h"

namespace {

using QuenfallSDK::QuenfallAdvertisingManager;
using QuenfallSDK::RewardedVideoAdType;

class GameAds : public PublisherTest {
protected:
    void TearDown() override {
        RewardedAds::Reset();
        InterstitialBreaks::Reset();
        InterstitialBreaks::SetSkipped(false);
        QuenfallAdvertisingManager::ResetInterstitialSpacing();
        QuenfallAdvertisingManager::SetMinTimeBetweenInterstitialAds(InterstitialBreaks::kDefaultSpacing);
        PublisherTest::TearDown();
    }

    // A run whose manager has both ads loaded, with the service going through ads as `outcome` says.
    Engine& Start(const std::string& outcome) {
        QuenfallAdvertisingManager::ResetInterstitialSpacing();
        Engine& engine = StartScene({{"headlessOutcome", outcome}});
        auto* manager = SceneObject::Create("Advertising")->AddComponent<QuenfallAdvertisingManager>();
        manager->InterstitialAdUnitAndroid = std::string("inter-unit");
        manager->RewardedVideoAdUnitAndroid = std::string("rewarded-unit");
        manager->ShouldShowBannerAds = false;
        engine.RunSeconds(1.0);
        return engine;
    }
    static QuenfallAdvertisingManager& Manager() { return *QuenfallAdvertisingManager::Instance(); }

    struct Watched {
        int grants = 0;
        int finishes = 0;
        bool granted = false;
    };
    bool Watch(RewardedVideoAdType purpose, Watched& w) {
        return RewardedAds::Show(purpose, nullptr, [&w] { ++w.grants; }, [&w](bool granted) {
            ++w.finishes;
            w.granted = granted;
        });
    }
};

TEST_F(GameAds, ARewardedAdGrantsOnlyWhenItsRewardComes) {
    struct Case {
        const char* outcome;
        bool ready;
        int grants;
    };
    const Case cases[] = {{"reward", true, 1}, {"closedEarly", true, 0}, {"displayFails", true, 0}, {"noFill", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcome);
        Engine& engine = Start(c.outcome);
        const size_t shownBefore = Calls("ads.jsonl", "showRewardedAd").size();
        const size_t skippedBefore = Calls("ads.jsonl", "headlessOutcome").size();
        EXPECT_EQ(RewardedAds::Ready(), c.ready);
        Watched w;
        EXPECT_EQ(Watch(RewardedVideoAdType::ExtraCoins, w), c.ready);
        EXPECT_FALSE(RewardedAds::Ready()) << "one ad at a time";
        engine.RunSeconds(0.5);
        EXPECT_EQ(w.grants, c.grants);
        EXPECT_EQ(w.finishes, c.ready ? 1 : 0);
        EXPECT_EQ(w.granted, c.grants == 1);
        EXPECT_FALSE(RewardedAds::Busy());
        // Whatever the outcome, no purpose is left waiting for a reward that belongs to another ad.
        for (const auto& [purpose, pending] : Manager().Rewards()) EXPECT_FALSE(pending);
        EXPECT_EQ(Calls("ads.jsonl", "showRewardedAd").size() - shownBefore, c.ready ? 1u : 0u);
        EXPECT_EQ(Calls("ads.jsonl", "headlessOutcome").size() - skippedBefore,
                  c.ready && c.outcome != std::string("displayFails") ? 1u : 0u);
        EndRun();
    }
}

// The manager reports a reward for the first purpose still waiting, whatever ad paid it: a
// purpose left waiting by someone else's ad must not pay for ours, nor ours for it.
TEST_F(GameAds, ARewardReportedForAnotherPurposeGrantsNothing) {
    Engine& engine = Start("closedEarly");
    Manager().ShowRewardedVideoAd(RewardedVideoAdType::ExtraCoins);
    engine.RunSeconds(1.5);
    ASSERT_TRUE(Manager().Rewards().front().second) << "closed early, its purpose still waits";
    AdMediationService::Get().SetHeadlessOutcome("reward");
    LogCapture log;
    Watched w;
    ASSERT_TRUE(Watch(RewardedVideoAdType::SkipLevel, w));
    engine.RunSeconds(0.5);
    EXPECT_EQ(w.grants, 0);
    EXPECT_EQ(w.finishes, 1);
    EXPECT_TRUE(HasLine(log, "the reward came for ExtraCoins while the ad on screen was for SkipLevel", LogLevel::Warning));

    // With nobody asking, a reward is the manager's to report, and nothing is granted.
    Manager().ShowRewardedVideoAd(RewardedVideoAdType::ShopCoins);
    engine.RunSeconds(0.5);
    EXPECT_EQ(w.grants, 0);
    EXPECT_TRUE(HasLine(log, "no one is listening", LogLevel::Error));
}

TEST_F(GameAds, InterstitialsComeOnlyInBreaksFromTheFirstLevelAndOutsideTheSpacing) {
    Engine& engine = Start("reward");
    EXPECT_FALSE(InterstitialBreaks::Due(10)) << "the spacing counts from the start of the run";
    engine.RunSeconds(29.5);
    EXPECT_TRUE(QuenfallAdvertisingManager::TimeSinceLastInterstitialAd() >= 30.0f);
    EXPECT_FALSE(InterstitialBreaks::Due(3)) << "never before the fourth level";
    EXPECT_TRUE(InterstitialBreaks::Due(4));

    int next = 0, refused = 0;
    InterstitialBreaks::BeforeNextLevel(4, nullptr, [&] { ++next; });
    EXPECT_TRUE(InterstitialBreaks::InBreak());
    InterstitialBreaks::BeforeNextLevel(4, nullptr, [&] { ++refused; });
    EXPECT_EQ(next, 0) << "the level waits for the ad";
    engine.RunSeconds(0.5);
    EXPECT_EQ(next, 1);
    EXPECT_EQ(refused, 0) << "one break at a time";
    EXPECT_EQ(Calls("ads.jsonl", "showInterstitial").size(), 1u);

    // Inside the spacing a break ends at once, with no ad.
    engine.RunSeconds(29.0);
    EXPECT_FALSE(InterstitialBreaks::Due(5));
    InterstitialBreaks::BeforeNextLevel(5, nullptr, [&] { ++next; });
    EXPECT_EQ(next, 2);
    engine.RunSeconds(1.5);
    EXPECT_TRUE(InterstitialBreaks::Due(5));

    // A rewarded ad starts the spacing again.
    Watched w;
    ASSERT_TRUE(Watch(RewardedVideoAdType::ExtraCoins, w));
    engine.RunSeconds(0.5);
    EXPECT_FALSE(InterstitialBreaks::Due(5));
    engine.RunSeconds(30.0);
    EXPECT_TRUE(InterstitialBreaks::Due(5));

    // Remote configuration moves the first level and the spacing.
    AnalyticsService::Get().PushRemoteConfigs({{"minAdsTime", "10"}, {"interstitialFirstLevel", "6"}});
    engine.RunFrames(1);
    EXPECT_FALSE(InterstitialBreaks::Due(5));
    InterstitialBreaks::BeforeNextLevel(6, nullptr, [&] { ++next; });
    engine.RunSeconds(0.5);
    EXPECT_EQ(next, 3);
    EXPECT_EQ(Calls("ads.jsonl", "showInterstitial").size(), 2u);
    engine.RunSeconds(9.0);
    EXPECT_FALSE(InterstitialBreaks::Due(6));
    engine.RunSeconds(1.5);
    EXPECT_TRUE(InterstitialBreaks::Due(6));

    // The autopilot's breaks end at once, with no ad.
    InterstitialBreaks::SetSkipped(true);
    InterstitialBreaks::BeforeNextLevel(6, nullptr, [&] { ++next; });
    EXPECT_EQ(next, 4);
    EXPECT_EQ(Calls("ads.jsonl", "showInterstitial").size(), 2u);
}

}  // namespace
