/*
 * Drives the advertising manager through simulated runs and checks it from two sides: the events
 * and state it exposes, and the records the services write to .jsonl files. A test starts a scene,
 * creates the manager, and runs the engine long enough for the ad service to initialise and load.
 * The manager reads its unit settings only once that service is initialised, so values assigned
 * before then still count. Subscriptions go through static functions and capture test locals, so
 * their ids are collected and dropped at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "platform/log.h"
#include "publisher/QuenfallAdvertisingManager.h"
#include "publisher/publisher_fixture.h"

namespace {

using QuenfallSDK::QuenfallAdvertisingManager;
using QuenfallSDK::RewardedVideoAdType;

const std::string kInter = "inter-unit";
const std::string kRewarded = "rewarded-unit";
const std::string kBanner = "banner-unit";

class AdvertisingManager : public PublisherTest {
protected:
    // Unsubscribing comes first because the test body has already returned by now: an event raised
    // while the base class tears down would otherwise write through references to locals that are
    // gone.
    void TearDown() override {
        UnsubscribeAll();
        PublisherTest::TearDown();
    }
    // Subscribers capture the test's locals: none may outlive them.
    void UnsubscribeAll() {
        // The list does not record which event an id came from, so each id is offered to all four.
        // That suits clearing everything, but not removing a single subscription.
        for (int id : subscriptions_) {
            QuenfallAdvertisingManager::UnsubscribeInterstitialAdFinished(id);
            QuenfallAdvertisingManager::UnsubscribeRewardedVideoAdFinished(id);
            QuenfallAdvertisingManager::UnsubscribeRewardedVideoAdReward(id);
            QuenfallAdvertisingManager::UnsubscribeRewardedVideoLoaded(id);
        }
        subscriptions_.clear();
    }

    // The settings are filled in after AddComponent, so they work only because the manager reads
    // them on a later frame. Tests may overwrite them in the same way until the engine runs.
    QuenfallAdvertisingManager* Create(bool banner = true) {
        auto* object = SceneObject::Create("Advertising");
        auto* manager = object->AddComponent<QuenfallAdvertisingManager>();
        manager->InterstitialAdUnitAndroid = kInter;
        manager->RewardedVideoAdUnitAndroid = kRewarded;
        manager->BannerAdUnitAndroid = kBanner;
        manager->ShouldShowBannerAds = banner;
        manager->devKey = "dev-key";
        manager->appID = "app-id";
        return manager;
    }
    std::vector<double> CallTimes(const std::string& call) {
        std::vector<double> out;
        for (auto& r : Calls("ads.jsonl", call)) out.push_back(r["time"].get<double>());
        return out;
    }
    std::vector<int> subscriptions_;
};

TEST_F(AdvertisingManager, FailedLoadsBackOffExponentiallyUntilOneSucceeds) {
    Engine& engine = StartScene({{"loadDelay", 0.0}, {"unitFillRates", {{kInter, 0.0}}}});
    Create(false);
    // The waits double from 2 up to a ceiling of 64 seconds, so seven of them take 2 + 4 + 8 + 16
    // + 32 + 64 + 64 = 190 seconds, and 5 more leave room for the eighth load. Frames last 0.25
    // seconds, which the tolerance of 0.6 on each gap absorbs.
    engine.RunSeconds(2.0 + 4 + 8 + 16 + 32 + 64 + 64 + 5.0, 0.25);
    auto times = CallTimes("loadInterstitial");
    const double expected[] = {2, 4, 8, 16, 32, 64, 64};
    ASSERT_GE(times.size(), 8u);
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_NEAR(times[i + 1] - times[i], expected[i], 0.6) << "after failure " << i + 1;
    }
    EXPECT_GE(QuenfallAdvertisingManager::Instance()->InterstitialAdsRetryAttempt(), 7);

    AdMediationService::Get().SetFillRate(1.0);
    // 65 seconds is longer than the longest wait, so a retry falls due within it wherever the
    // current wait began.
    engine.RunSeconds(65, 0.25);
    EXPECT_TRUE(AdMediation::IsInterstitialReady(kInter));
    EXPECT_EQ(QuenfallAdvertisingManager::Instance()->InterstitialAdsRetryAttempt(), 0);

    // After the success the next failure waits 2 seconds again.
    AdMediationService::Get().SetFillRate(0.0);
    QuenfallAdvertisingManager::Instance()->ShowInterstitialAd();
    // About one second for the ad to close, two for the first retry wait and half a second to
    // spare. The reload that follows the close fails, and the last two records are that reload and
    // its retry.
    engine.RunSeconds(1.0 + 2.0 + 0.5, 0.25);
    auto after = CallTimes("loadInterstitial");
    ASSERT_GE(after.size(), 2u);
    EXPECT_NEAR(after[after.size() - 1] - after[after.size() - 2], 2.0, 0.6);
}

TEST_F(AdvertisingManager, InterstitialWithNothingLoadedFinishesAtOnce) {
    Engine& engine = StartScene({{"fillRate", 0.0}});
    auto* manager = Create(false);
    engine.RunSeconds(0.5);
    int finished = 0;
    subscriptions_.push_back(QuenfallAdvertisingManager::SubscribeInterstitialAdFinished([&] { ++finished; }));
    LogCapture log;
    // No frame runs between this call and the check, so the finished event has to be raised inside
    // ShowInterstitialAd itself. Code that waits for the event before moving on is therefore not
    // held up when no ad is loaded.
    manager->ShowInterstitialAd();
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(log.Contains("The ad mediation service's interstitial ads are not ready yet", LogLevel::Error));
    EXPECT_TRUE(Calls("ads.jsonl", "showInterstitial").empty()) << "nothing is shown";
}

TEST_F(AdvertisingManager, InterstitialClosedFinishesAndReloads) {
    Engine& engine = StartScene();
    auto* manager = Create(false);
    engine.RunSeconds(0.5);
    int finished = 0;
    subscriptions_.push_back(QuenfallAdvertisingManager::SubscribeInterstitialAdFinished([&] { ++finished; }));
    manager->ShowInterstitialAd();
    EXPECT_EQ(finished, 0);
    engine.RunSeconds(1.2);  // the stand-in closes it by itself in a headless run
    EXPECT_EQ(finished, 1);
    // The ad was shown 1.2 seconds ago, so a value below 0.5 means that the time is counted from
    // the closing, not from the showing.
    EXPECT_FLOAT_EQ(QuenfallAdvertisingManager::TimeSinceLastInterstitialAd() < 0.5f, true);
    engine.RunSeconds(0.3);
    EXPECT_TRUE(AdMediation::IsInterstitialReady(kInter));
    EXPECT_EQ(Calls("ads.jsonl", "loadInterstitial").size(), 2u);
}

// Shows a rewarded ad for `type`; `watch` lets it run to its reward, otherwise it is closed early.
void ShowRewarded(Engine& engine, QuenfallAdvertisingManager& manager, RewardedVideoAdType type, bool watch) {
    engine.RunSeconds(0.3);
    ASSERT_TRUE(manager.IsRewardedVideoAdReady());
    manager.ShowRewardedVideoAd(type);
    if (watch) {
        engine.RunSeconds(1.2);
    } else {
        // 0.2 seconds is too short to earn the reward, so this counts as an early close. The two
        // frames afterwards let the close reach the manager.
        engine.RunSeconds(0.2);
        AdMediationService::Get().CloseShownAd();
        engine.RunFrames(2);
    }
    ASSERT_FALSE(AdMediationService::Get().FullscreenShowing());
}

// A show marks its purpose as pending, and a reward goes to the first marked purpose in the
// manager's table, which need not be that of the ad just watched. Closing early leaves the mark in
// place. In the second case ExtraCoins is closed and stays marked, then SkipLevel is watched;
// ExtraCoins stands earlier in the table, so it is paid and SkipLevel remains pending. The third
// case swaps the two shows and ends the same way.
TEST_F(AdvertisingManager, RewardGoesToTheFirstPendingPurposeInTableOrder) {
    struct Case {
        const char* name;
        std::vector<std::pair<RewardedVideoAdType, bool>> shows;  // purpose, watched to the end
        std::vector<RewardedVideoAdType> rewarded;
        std::vector<RewardedVideoAdType> stillPending;
    } cases[] = {
        {"one ad watched", {{RewardedVideoAdType::SkipLevel, true}}, {RewardedVideoAdType::SkipLevel}, {}},
        {"extra coins closed early, then skip level pays",
         {{RewardedVideoAdType::ExtraCoins, false}, {RewardedVideoAdType::SkipLevel, true}},
         {RewardedVideoAdType::ExtraCoins},
         {RewardedVideoAdType::SkipLevel}},
        {"skip level closed early, then extra coins pays",
         {{RewardedVideoAdType::SkipLevel, false}, {RewardedVideoAdType::ExtraCoins, true}},
         {RewardedVideoAdType::ExtraCoins},
         {RewardedVideoAdType::SkipLevel}},
        {"shop coins before customisation in the table",
         {{RewardedVideoAdType::CustomizationDiscount, false}, {RewardedVideoAdType::ShopCoins, true}},
         {RewardedVideoAdType::ShopCoins},
         {RewardedVideoAdType::CustomizationDiscount}},
        {"the plain show is for Other", {{RewardedVideoAdType::Other, true}}, {RewardedVideoAdType::Other}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine& engine = StartScene({{"autoClose", "always"}});
        auto* manager = Create(false);
        std::vector<RewardedVideoAdType> rewarded;
        int finished = 0;
        subscriptions_.push_back(QuenfallAdvertisingManager::SubscribeRewardedVideoAdReward([&](RewardedVideoAdType t) { rewarded.push_back(t); }));
        subscriptions_.push_back(QuenfallAdvertisingManager::SubscribeRewardedVideoAdFinished([&] { ++finished; }));
        engine.RunSeconds(0.2);
        for (const auto& [type, watch] : c.shows) ShowRewarded(engine, *manager, type, watch);
        EXPECT_EQ(rewarded, c.rewarded);
        // Finished is raised once per show, including those closed early without a reward.
        EXPECT_EQ(finished, static_cast<int>(c.shows.size()));
        std::vector<RewardedVideoAdType> pending;
        for (const auto& [type, flag] : manager->Rewards()) {
            if (flag) pending.push_back(type);
        }
        EXPECT_EQ(pending, c.stillPending);
        // The callbacks refer to this iteration's rewarded and finished, which go out of scope at
        // the closing brace, so leaving this to TearDown would be too late.
        UnsubscribeAll();
        EndRun();
    }
}

TEST_F(AdvertisingManager, RewardWithNobodyListeningIsAnErrorAndClearsTheFlag) {
    Engine& engine = StartScene();
    auto* manager = Create(false);
    engine.RunSeconds(0.2);
    LogCapture log;
    ShowRewarded(engine, *manager, RewardedVideoAdType::ShopCoins, true);
    EXPECT_TRUE(log.Contains("Rewarded video ad reward is not being granted to the player since no one is listening to the event",
                             LogLevel::Error));
    // The reward is dropped, not kept for a later subscriber. A mark left behind could be paid out
    // by the next rewarded ad, whatever that ad was shown for.
    for (const auto& [type, flag] : manager->Rewards()) EXPECT_FALSE(flag) << static_cast<int>(type);
}

TEST_F(AdvertisingManager, RewardedShowWithNothingReadyChangesNothing) {
    Engine& engine = StartScene({{"fillRate", 0.0}});
    auto* manager = Create(false);
    int events = 0;
    subscriptions_.push_back(QuenfallAdvertisingManager::SubscribeRewardedVideoAdFinished([&] { ++events; }));
    subscriptions_.push_back(QuenfallAdvertisingManager::SubscribeRewardedVideoAdReward([&](RewardedVideoAdType) { ++events; }));
    EXPECT_FALSE(manager->IsRewardedVideoAdReady()) << "nothing loads before the service is initialised";
    engine.RunSeconds(0.5);
    EXPECT_TRUE(manager->RewardedAdsInitialized());
    EXPECT_FALSE(manager->IsRewardedVideoAdReady());
    // Unlike an interstitial, a rewarded show with nothing loaded raises no finished event and
    // marks no purpose, so a caller that waits for the event has to ask IsRewardedVideoAdReady
    // first.
    manager->ShowRewardedVideoAd(RewardedVideoAdType::SkipLevel);
    engine.RunFrames(3);
    EXPECT_EQ(events, 0);
    for (const auto& [type, flag] : manager->Rewards()) EXPECT_FALSE(flag);
    EXPECT_TRUE(Calls("ads.jsonl", "showRewardedAd").empty());
}

TEST_F(AdvertisingManager, BannerIsCreatedWhiteAtTheBottomAndShownOnceInitialised) {
    Engine& engine = StartScene();
    auto* manager = Create(true);
    engine.RunFrames(1);
    EXPECT_TRUE(Calls("ads.jsonl", "createBanner").empty()) << "nothing before the service is initialised";
    engine.RunSeconds(0.2);
    auto created = Calls("ads.jsonl", "createBanner");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0]["args"]["position"], "BottomCenter");
    EXPECT_EQ(Calls("ads.jsonl", "setBannerBackgroundColor")[0]["args"]["color"], (nlohmann::json{1.0, 1.0, 1.0, 1.0}));
    EXPECT_TRUE(AdMediationService::Get().ViewVisible(kBanner));
    manager->HideBannerAd();
    EXPECT_FALSE(AdMediationService::Get().ViewVisible(kBanner));
    manager->ShowBannerAd();
    EXPECT_TRUE(AdMediationService::Get().ViewVisible(kBanner));
}

// Turning ShouldShowBannerAds off stops the banner from being created and its unit from being
// taken over: BannerAdUnit() stays without a value although Create filled in BannerAdUnitAndroid.
// Show and hide are still passed on to the service.
TEST_F(AdvertisingManager, WithoutBannerAdsShowAndHideStillReachTheService) {
    Engine& engine = StartScene();
    auto* manager = Create(false);
    engine.RunSeconds(0.2);
    EXPECT_TRUE(Calls("ads.jsonl", "createBanner").empty());
    LogCapture log;
    manager->ShowBannerAd();
    manager->HideBannerAd();
    EXPECT_EQ(Calls("ads.jsonl", "showBanner").size(), 1u);
    EXPECT_EQ(Calls("ads.jsonl", "hideBanner").size(), 1u);
    EXPECT_FALSE(manager->BannerAdUnit().has_value());
}

TEST_F(AdvertisingManager, MissingAndEmptyUnitSettings) {
    struct Case {
        const char* name;
        std::optional<std::string> interstitial;
        std::optional<std::string> banner;
        std::vector<std::pair<std::string, LogLevel>> lines;
        size_t interstitialLoads;
    } cases[] = {
        {"null units",
         std::nullopt,
         std::nullopt,
         {{"No Interstitial Ad Unit was entered for Android", LogLevel::Error},
          {"No Interstitial Ad Unit entered. Interstitial ads will not launch.", LogLevel::Warning},
          {"No Banner Ad Unit was entered for Android", LogLevel::Error},
          {"Banner Ad Unit is empty, Banner ads will not display", LogLevel::Warning}},
         0},
        {"empty units",
         std::string(),
         std::string(),
         {{"No Interstitial Ad Unit entered. Interstitial ads will not launch.", LogLevel::Warning},
          {"Banner Ad Unit is empty, Banner ads will not display", LogLevel::Warning}},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine& engine = StartScene();
        auto* manager = Create(true);
        // These values replace what Create set, in time because no frame has run yet. For a null
        // unit the table expects an error and a warning, for an empty one just the warning.
        manager->InterstitialAdUnitAndroid = c.interstitial;
        manager->BannerAdUnitAndroid = c.banner;
        manager->RewardedVideoAdUnitAndroid = std::nullopt;
        LogCapture log;
        engine.RunSeconds(0.3);
        for (const auto& [text, level] : c.lines) EXPECT_TRUE(log.Contains(text, level)) << text;
        EXPECT_TRUE(log.Contains("No Rewarded Video Ad Unit entered. Rewarded Video ads will not launch.", LogLevel::Warning));
        EXPECT_FALSE(manager->RewardedAdsInitialized());
        EXPECT_EQ(Calls("ads.jsonl", "loadInterstitial").size(), c.interstitialLoads);
        EXPECT_EQ(manager->InterstitialAdUnit(), c.interstitial);
        EndRun();
    }
}

TEST_F(AdvertisingManager, EmptySettingReplacesTheUnitInUseWhileNullKeepsIt) {
    Engine& engine = StartScene({{"unitFillRates", {{kInter, 0.0}}}, {"loadDelay", 0.0}});
    auto* manager = Create(false);
    engine.RunSeconds(0.3);
    ASSERT_EQ(manager->InterstitialAdUnit(), kInter);
    manager->InterstitialAdUnitAndroid = std::nullopt;
    // The first load failed within the opening 0.3 seconds and its retry is due 2 seconds later,
    // so this run adds exactly one load, making two. The retry passes over the null setting.
    engine.RunSeconds(2.5);  // the retry keeps the unit in use
    EXPECT_EQ(manager->InterstitialAdUnit(), kInter);
    EXPECT_EQ(Calls("ads.jsonl", "loadInterstitial").size(), 2u);
    manager->InterstitialAdUnitAndroid = std::string();
    // The second failure makes the next wait 4 seconds, which 4.5 covers. That retry takes over
    // the empty setting and then makes no load, so the count stays at 2.
    engine.RunSeconds(4.5);
    EXPECT_EQ(manager->InterstitialAdUnit(), std::string());
    EXPECT_EQ(Calls("ads.jsonl", "loadInterstitial").size(), 2u) << "an empty unit is refused";
}

// Collection is off in one situation: the rules are known to apply and consent has not been given,
// whether it was refused or never asked for. When it is unknown whether the rules apply, the
// manager behaves as if they did not.
TEST_F(AdvertisingManager, DeviceIdsAreCollectedOnlyWithAdvertisingConsentWhereTheConsentRulesApply) {
    struct Case {
        const char* name;
        const char* rules;
        std::optional<bool> earlierConsent;   // what the ad service holds from an earlier run
        bool collect;
    } cases[] = {
        {"rules apply, never answered", "applies", std::nullopt, false},
        {"rules apply, consent refused", "applies", false, false},
        {"rules apply, consent given", "applies", true, true},
        {"rules do not apply", "doesNotApply", std::nullopt, true},
        {"rules unknown", "unknown", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files can outlive a run. Old attribution records would upset the count of exactly
        // one below, and an old consent file would carry one case's answer into the next.
        std::filesystem::remove(Files::Join(folder_, "attribution.jsonl"));
        std::filesystem::remove(Files::Join(folder_, services::kConsentFileName));
        if (c.earlierConsent) {
            // A short run of its own stores the consent, so the main run finds it already there at
            // start-up.
            StartRun();
            AdMediation::SetHasUserConsent(*c.earlierConsent);
            EndRun();
        }
        Engine& engine = StartScene({{"consentDialogState", c.rules}});
        Create(false);
        LogCapture log;
        engine.RunSeconds(0.15);
        for (const char* call : {"setCollectAndroidID", "setCollectIMEI"}) {
            auto records = Calls("attribution.jsonl", call);
            ASSERT_EQ(records.size(), 1u) << call;
            EXPECT_EQ(records[0]["args"]["collect"], c.collect) << call;
        }
        EXPECT_TRUE(log.Contains(std::string("Setting Android ID & IMEI Collection to ") + (c.collect ? "True" : "False"),
                                 LogLevel::Info));
        EndRun();
    }
}

TEST_F(AdvertisingManager, InitialisationStartsAttributionAndAdRevenueForwarding) {
    Engine& engine = StartScene({{"consentDialogState", "doesNotApply"}});
    auto* manager = Create(false);
    manager->getConversionData = true;
    manager->isDebug = true;
    LogCapture log;
    engine.RunSeconds(0.15);
    EXPECT_TRUE(log.Contains("Setting Android ID & IMEI Collection to True", LogLevel::Info));
    std::vector<std::string> calls;
    for (auto& r : Records("attribution.jsonl")) calls.push_back(r["call"]);
    ASSERT_GE(calls.size(), 5u);
    // The collection choices and the debug flag have to reach the SDK before initSdk, and startSdk
    // follows it. Comparing only the first five records leaves later ones free to vary, and the
    // ASSERT above keeps begin() + 5 inside the vector.
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 5),
              (std::vector<std::string>{"setCollectAndroidID", "setCollectIMEI", "setIsDebug", "initSdk", "startSdk"}));
    EXPECT_EQ(Calls("attribution.jsonl", "initSdk")[0]["args"]["listener"], true);
    EXPECT_EQ(Calls("analytics.jsonl", "subscribeToAdImpressions").size(), 1u);
    engine.RunSeconds(1.2);
    EXPECT_TRUE(log.Contains("didReceiveConversionData: {\"af_status\":\"Organic\",\"install_time\":\"2026-01-01 00:00:00\"}"));

    manager->ShowInterstitialAd();
    engine.RunFrames(2);
    auto revenue = Records("ilrd.jsonl");
    ASSERT_EQ(revenue.size(), 1u);
    EXPECT_EQ(revenue[0]["adFormat"], "INTER");
    EXPECT_EQ(revenue[0]["applicationIdentifier"], "game.convoy");
    EXPECT_FALSE(revenue[0].contains("playerId")) << "no advertising consent, no player id";
    EXPECT_EQ(FileText("ilrd.jsonl").find(kInter), std::string::npos);

    // Consent takes effect in mid-run: the first record had no player id, while the impression
    // after this call carries one of 32 characters.
    AdMediation::SetHasUserConsent(true);
    engine.RunSeconds(1.5);  // the first ad closes by itself and the next one loads
    manager->ShowInterstitialAd();
    engine.RunFrames(2);
    revenue = Records("ilrd.jsonl");
    ASSERT_EQ(revenue.size(), 2u);
    EXPECT_EQ(revenue[1]["playerId"].get<std::string>().size(), 32u);
}

TEST_F(AdvertisingManager, SecondManagerDestroysItselfAndTheFirstSurvivesSceneLoads) {
    Engine& engine = StartScene();
    auto* first = Create(false);
    auto* second = Create(false);
    EXPECT_EQ(QuenfallAdvertisingManager::Instance(), first);
    // A raw pointer would dangle once the object is destroyed. The Ref turns false instead, which
    // makes the destruction testable.
    Ref<SceneObject> secondObject(&second->Owner());
    engine.RunFrames(1);
    EXPECT_FALSE(secondObject);
    engine.LoadSceneNow("OtherScene");
    engine.RunFrames(1);
    EXPECT_EQ(QuenfallAdvertisingManager::Instance(), first);
    EXPECT_EQ(Calls("ads.jsonl", "initializeSdk").size(), 1u);
}

}  // namespace
