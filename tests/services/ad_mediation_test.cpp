#include <gtest/gtest.h>

#include "platform/input.h"

#include "engine/canvas/canvas_system.h"
#include "engine/services/ad_mediation_service.h"
#include "platform/ad_mediation.h"
#include "platform/analytics.h"
#include "platform/canvas.h"
#include "platform/log.h"
#include "platform/scenes.h"
#include "services/service_fixture.h"
#include "storage/temp_data_folder.h"

namespace {

// Eighty-six plain letters: the length the malformed-key error asks for, so setSdkKey is recorded
// with wellFormed true.
const std::string kSdkKey(86, 'k');
// The unit ids are long and distinct so that a search of the records for any of them cannot match
// by chance; the records number the units instead, as in unit-1.
const std::string kInter = "inter-secret-unit-77";
const std::string kRewarded = "rewarded-secret-unit-88";
const std::string kBanner = "banner-secret-unit-99";

class AdMediationStandIn : public ServiceTest {
protected:
    // Initialises and runs until the initialised notification has come.
    Engine& Ready(const nlohmann::json& ads = nlohmann::json::object()) {
        // Delays are in seconds of engine time. update() replaces keys of the same name and keeps
        // the rest, so passing {"displayFailRate", 1.0} still leaves a loadDelay of 0.2.
        nlohmann::json settings = {{"initializeDelay", 0.1}, {"loadDelay", 0.2}, {"adDuration", 1.0}, {"headlessOutcome", "countdown"}};
        settings.update(ads);
        // The file has to be in the folder before StartRun, so that the new run finds these
        // values.
        WriteSettings({{"ads", settings}});
        Engine& engine = StartRun();
        AdMediation::SetSdkKey(kSdkKey);
        AdMediation::InitializeSdk();
        // 0.2 s covers the 0.1 s initializeDelay. A caller that passes a longer delay would fail
        // the check below.
        engine.RunSeconds(0.2);
        // An EXPECT, because gtest's ASSERT macros return without a value and do not compile in a
        // function that returns a reference.
        EXPECT_TRUE(AdMediation::IsInitialized());
        // The engine belongs to the fixture: the reference ends with the next StartRun or EndRun,
        // so a test that calls Ready in a loop takes a new one in each pass.
        return engine;
    }
};

// Each setting gets its own run. The subscription comes before InitializeSdk, so a notification
// sent from inside the call would be caught by the first check.
TEST_F(AdMediationStandIn, InitialisedNotificationComesLaterWithTheConsentDialogState) {
    struct Case {
        const char* setting;
        ConsentDialogState expected;
    } cases[] = {
        {"applies", ConsentDialogState::Applies},
        {"doesNotApply", ConsentDialogState::DoesNotApply},
        {"unknown", ConsentDialogState::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        WriteSettings({{"ads", {{"initializeDelay", 0.5}, {"consentDialogState", c.setting}}}});
        Engine& engine = StartRun();
        std::vector<SdkConfiguration> heard;
        AdMediation::Callbacks().OnSdkInitializedEvent.Subscribe([&](const SdkConfiguration& s) { heard.push_back(s); });
        AdMediation::SetSdkKey(kSdkKey);
        AdMediation::InitializeSdk();
        // The second call arrives while the first is still waiting out its delay; it must neither
        // restart the wait nor add a second notification.
        AdMediation::InitializeSdk();
        EXPECT_TRUE(heard.empty()) << "never from inside the call";
        EXPECT_FALSE(AdMediation::IsInitialized());
        // 0.45 s is still short of the 0.5 s initializeDelay; the 0.1 s that follows brings the
        // total to 0.55 s and passes it.
        engine.RunSeconds(0.45);
        EXPECT_TRUE(heard.empty());
        engine.RunSeconds(0.1);
        ASSERT_EQ(heard.size(), 1u) << "a second initialisation is ignored";
        EXPECT_EQ(heard[0].consentDialogState, c.expected);
        EXPECT_TRUE(heard[0].isSuccessfullyInitialized);
        EXPECT_TRUE(AdMediation::IsInitialized());
        EXPECT_EQ(AdMediation::GetSdkConfiguration().consentDialogState, c.expected);
    }
}

// Three runs on one data folder tell "never asked" from "refused": both read as no consent, and
// IsUserConsentSet alone separates them.
TEST_F(AdMediationStandIn, ConsentFlagIsKeptAcrossRuns) {
    StartRun();
    EXPECT_FALSE(AdMediation::HasUserConsent());
    EXPECT_FALSE(AdMediation::IsUserConsentSet());
    AdMediation::SetHasUserConsent(true);
    // The last value has to be the one stored. After the restart a stored refusal gives
    // IsUserConsentSet true with HasUserConsent false, which a missing flag could not give.
    AdMediation::SetHasUserConsent(false);
    EndRun();
    StartRun();
    EXPECT_TRUE(AdMediation::IsUserConsentSet());
    EXPECT_FALSE(AdMediation::HasUserConsent());
    AdMediation::SetHasUserConsent(true);
    EndRun();
    StartRun();
    EXPECT_TRUE(AdMediation::HasUserConsent());
    auto file = nlohmann::json::parse(FileText("services_consent.json"));
    EXPECT_EQ(file["adHasUserConsent"], true);
}

// Choices are kept in memory even when storing them fails, so the getters follow the latest call
// although the folder takes no writes.
TEST_F(AdMediationStandIn, AConsentFileThatCannotBeWrittenIsSaidOnceAndTheChoicesHoldForTheRun) {
    StartRun();
    // Locked after StartRun, so that the run starts on a writable folder and the consent writes
    // are what fails. The guard is a local, so it goes out of scope before TearDown deletes the
    // folder.
    ReadOnlyFolder readOnly(folder_);
    if (!readOnly.Active()) GTEST_SKIP() << "this file system cannot make a folder read-only";
    LogCapture log;
    // Four calls over two flags meet the locked folder, yet one log line is expected: the failure
    // is reported once for both flags together, not once per call or per flag.
    AdMediation::SetHasUserConsent(false);
    Analytics::SetEnabledEventSubmission(false);
    AdMediation::SetHasUserConsent(true);
    Analytics::SetEnabledEventSubmission(true);
    EXPECT_TRUE(AdMediation::HasUserConsent());
    EXPECT_TRUE(Analytics::IsEventSubmissionEnabled());
    int lines = 0;
    // rfind with position 0 matches only at the start of the text, so this counts lines that begin
    // with the phrase.
    for (const auto& e : log.Entries()) lines += e.text.rfind("Service consent flags", 0) == 0 ? 1 : 0;
    EXPECT_EQ(lines, 1) << log.Texts().back();
}

TEST_F(AdMediationStandIn, CorruptConsentFileIsOneErrorAndGrantsNothing) {
    // The text breaks off inside the word true, so it cannot be parsed. The temporary stream
    // closes at the end of the statement, so the file is complete before StartRun reads it.
    std::ofstream(Files::Join(folder_, "services_consent.json")) << "{\"adHasUserConsent\": tru";
    // Capturing starts before StartRun because StartRun reloads the consent flags, and the error
    // may come from there.
    LogCapture log;
    StartRun();
    EXPECT_FALSE(AdMediation::HasUserConsent());
    EXPECT_FALSE(AdMediation::IsUserConsentSet());
    EXPECT_FALSE(Analytics::IsEventSubmissionEnabled()) << "a damaged file must not switch a refusal back on";
    int errors = 0;
    // The comparison adds 0 or 1. Both the level and the file name must match, so unrelated errors
    // do not count.
    for (const auto& e : log.Entries()) errors += e.level == LogLevel::Error && e.text.find("services_consent.json") != std::string::npos;
    EXPECT_EQ(errors, 1);
}

TEST_F(AdMediationStandIn, LoadsFillByTheFillRateAfterTheDelay) {
    // A rate of 0.0 for this one unit makes its load certain to fail, while the interstitial keeps
    // the general fill rate; one run thus shows both outcomes.
    Engine& engine = Ready({{"unitFillRates", {{kRewarded, 0.0}}}});
    std::vector<std::string> loaded;
    std::vector<ErrorCode> failed;
    AdMediation::Callbacks().Interstitial.OnAdLoadedEvent.Subscribe([&](const std::string& u, const AdInfo&) { loaded.push_back(u); });
    AdMediation::Callbacks().Rewarded.OnAdLoadFailedEvent.Subscribe(
        [&](const std::string&, const ErrorInfo& e) { failed.push_back(e.Code); });
    AdMediation::LoadInterstitial(kInter);
    AdMediation::LoadRewardedAd(kRewarded);
    EXPECT_FALSE(AdMediation::IsInterstitialReady(kInter));
    // 0.15 s lies inside the 0.2 s loadDelay; another 0.1 s makes 0.25 s, by which time both the
    // fill and the failure have been reported.
    engine.RunSeconds(0.15);
    EXPECT_TRUE(loaded.empty());
    engine.RunSeconds(0.1);
    EXPECT_EQ(loaded, std::vector<std::string>{kInter});
    EXPECT_EQ(failed, std::vector<ErrorCode>{ErrorCode::NoFill});
    EXPECT_TRUE(AdMediation::IsInterstitialReady(kInter));
    EXPECT_FALSE(AdMediation::IsRewardedAdReady(kRewarded));
    EXPECT_FALSE(AdMediation::IsInterstitialReady(kRewarded)) << "ready answers for the unit asked about";
}

// Sixteen loads at a rate of 0.5 are written down as a string of L and F, so two runs can be
// compared in one step, order included.
TEST_F(AdMediationStandIn, FillDrawsFollowTheEngineSeed) {
    auto draws = [&](uint64_t seed) {
        Engine& engine = Ready({{"fillRate", 0.5}});
        // Seeded after Ready, so that random numbers used while starting up cannot shift the
        // sequence that the loads draw from.
        Random::Seed(seed);
        std::string outcomes;
        AdMediation::Callbacks().Interstitial.OnAdLoadedEvent.Subscribe([&](const std::string&, const AdInfo&) { outcomes += 'L'; });
        AdMediation::Callbacks().Interstitial.OnAdLoadFailedEvent.Subscribe([&](const std::string&, const ErrorInfo&) { outcomes += 'F'; });
        for (int i = 0; i < 16; ++i) {
            AdMediation::LoadInterstitial("unit-" + std::to_string(i));
        }
        // 0.3 s is longer than the 0.2 s loadDelay, so all sixteen answers are in before the
        // string is returned.
        engine.RunSeconds(0.3);
        return outcomes;
    };
    std::string first = draws(11);
    EXPECT_EQ(first.size(), 16u);
    EXPECT_EQ(first, draws(11));
    // Both letters must occur: a rate taken as 0 or 1 would give sixteen equal letters and still
    // pass the comparison above. At 0.5 that happens by chance about once in 32768 seeds.
    EXPECT_NE(first.find('L'), std::string::npos);
    EXPECT_NE(first.find('F'), std::string::npos);
}

// Fixes the order of a rewarded ad's events: displayed and revenue on the frame after the call,
// reward and hidden once the countdown is over. With headlessOutcome set to countdown nobody has
// to press anything.
TEST_F(AdMediationStandIn, RewardedAdPaysAtTheEndOfItsCountdownAndClosesItselfHeadless) {
    Engine& engine = Ready();
    std::vector<std::string> events;
    auto& r = AdMediation::Callbacks().Rewarded;
    r.OnAdDisplayedEvent.Subscribe([&](const std::string&, const AdInfo&) { events.push_back("displayed"); });
    r.OnAdRevenuePaidEvent.Subscribe([&](const std::string&, const AdInfo& i) {
        EXPECT_EQ(i.AdFormat, "REWARDED");
        events.push_back("revenue");
    });
    r.OnAdReceivedRewardEvent.Subscribe([&](const std::string&, const Reward&, const AdInfo&) { events.push_back("reward"); });
    r.OnAdHiddenEvent.Subscribe([&](const std::string&, const AdInfo&) { events.push_back("hidden"); });
    AdMediation::LoadRewardedAd(kRewarded);
    engine.RunSeconds(0.3);
    ASSERT_TRUE(AdMediation::IsRewardedAdReady(kRewarded));
    AdMediation::ShowRewardedAd(kRewarded, "extra coins");
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(AdMediation::IsRewardedAdReady(kRewarded)) << "a shown ad is used up";
    // Showing only queues the ad; its first events come with the next frame, never inside
    // ShowRewardedAd, so a caller may still finish its own work after the call.
    engine.RunFrames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"displayed", "revenue"}));
    // 0.9 s is still within the 1.0 s adDuration, so neither reward nor hidden has come; 0.2 s
    // more takes the ad past its end.
    engine.RunSeconds(0.9);
    EXPECT_EQ(events.size(), 2u);
    engine.RunSeconds(0.2);
    EXPECT_EQ(events, (std::vector<std::string>{"displayed", "revenue", "reward", "hidden"}));
    EXPECT_FALSE(AdMediationService::Get().FullscreenShowing());
}

TEST_F(AdMediationStandIn, ClosedEarlyPaysNoRewardAndNeverAutoClosesWhenTold) {
    Engine& engine = Ready({{"autoClose", "never"}});
    int rewards = 0, hidden = 0;
    auto& r = AdMediation::Callbacks().Rewarded;
    r.OnAdReceivedRewardEvent.Subscribe([&](const std::string&, const Reward&, const AdInfo&) { ++rewards; });
    r.OnAdHiddenEvent.Subscribe([&](const std::string&, const AdInfo&) { ++hidden; });
    for (int round = 0; round < 2; ++round) {
        AdMediation::LoadRewardedAd(kRewarded);
        engine.RunSeconds(0.3);
        AdMediation::ShowRewardedAd(kRewarded);
        engine.RunSeconds(round == 0 ? 0.5 : 3.0);
        EXPECT_TRUE(AdMediationService::Get().FullscreenShowing());
        AdMediationService::Get().CloseShownAd();
        // Closing is reported a frame later, like showing. The count goes from 0 to 1 in the first
        // round and from 1 to 2 in the second.
        EXPECT_EQ(hidden, round);
        engine.RunFrames(1);
        EXPECT_EQ(hidden, round + 1);
    }
    EXPECT_EQ(rewards, 1) << "only the ad watched to the end pays";
}

// Each case isolates one reason for a failed display. Every case gets a new run, since the failure
// rate is a setting and an ad left showing would disturb the next case.
TEST_F(AdMediationStandIn, DisplayFailuresCarryTheirErrorCode) {
    struct Case {
        const char* name;
        bool load;
        bool secondShow;
        double displayFailRate;
        ErrorCode expected;
    } cases[] = {
        {"not loaded", false, false, 0.0, ErrorCode::FullscreenAdNotReady},
        {"display failure drawn", true, false, 1.0, ErrorCode::AdDisplayFailed},
        {"another ad is up", true, true, 0.0, ErrorCode::FullscreenAdAlreadyShowing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine& engine = Ready({{"displayFailRate", c.displayFailRate}});
        std::vector<ErrorCode> codes;
        AdMediation::Callbacks().Interstitial.OnAdDisplayFailedEvent.Subscribe(
            [&](const std::string&, const ErrorInfo& e, const AdInfo&) { codes.push_back(e.Code); });
        if (c.load) {
            AdMediation::LoadInterstitial(kInter);
            engine.RunSeconds(0.3);
        }
        AdMediation::ShowInterstitial(kInter);
        // The first show has already used up the loaded ad, yet the expected code is
        // FullscreenAdAlreadyShowing and not FullscreenAdNotReady: an ad on screen is the reason
        // that takes precedence.
        if (c.secondShow) AdMediation::ShowInterstitial(kInter);
        EXPECT_TRUE(codes.empty());
        // Failures are also delivered on the next frame, so the list is empty until here, and a
        // show that fails calls no handler from inside itself.
        engine.RunFrames(1);
        ASSERT_EQ(codes.size(), 1u);
        EXPECT_EQ(codes[0], c.expected);
    }
    EXPECT_STREQ(ErrorCodeName(ErrorCode::FullscreenAdNotReady), "FullscreenAdNotReady");
}

// Creating a banner starts its load without a separate call. It loads and pays revenue while still
// hidden; visibility follows ShowBanner and HideBanner alone.
TEST_F(AdMediationStandIn, BannerLoadsPaysAndShowsOnlyWhenAsked) {
    Engine& engine = Ready();
    int loaded = 0, revenue = 0;
    AdMediation::Callbacks().Banner.OnAdLoadedEvent.Subscribe([&](const std::string&, const AdInfo&) { ++loaded; });
    AdMediation::Callbacks().Banner.OnAdRevenuePaidEvent.Subscribe([&](const std::string&, const AdInfo&) { ++revenue; });
    AdMediation::CreateBanner(kBanner, BannerPosition::BottomCenter);
    AdMediation::SetBannerBackgroundColor(kBanner, Color::White());
    engine.RunSeconds(0.3);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(revenue, 1);
    EXPECT_FALSE(AdMediationService::Get().ViewVisible(kBanner));
    AdMediation::ShowBanner(kBanner);
    EXPECT_TRUE(AdMediationService::Get().ViewVisible(kBanner));
    AdMediation::HideBanner(kBanner);
    EXPECT_FALSE(AdMediationService::Get().ViewVisible(kBanner));

    // Capturing starts here, so the error can only come from the two calls with an empty id.
    LogCapture log;
    AdMediation::ShowBanner("");
    AdMediation::CreateBanner("", BannerPosition::BottomCenter);
    EXPECT_TRUE(log.Contains("Ad mediation: a banner needs an ad unit id", LogLevel::Error));
}

// Runs one unit of each format far enough to leave records, then searches the whole file for the
// key, the user id and the unit ids.
TEST_F(AdMediationStandIn, RecordsNeverHoldTheKeyOrUnitIds) {
    Engine& engine = Ready();
    AdMediation::SetUserId("player-secret-id");
    AdMediation::LoadInterstitial(kInter);
    AdMediation::LoadRewardedAd(kRewarded);
    AdMediation::CreateBanner(kBanner, BannerPosition::BottomCenter);
    engine.RunSeconds(0.3);
    AdMediation::ShowInterstitial(kInter);
    // 1.5 s outlasts the 1.0 s ad, so the records include the end of the show as well as its
    // start.
    engine.RunSeconds(1.5);
    std::string text = FileText("ads.jsonl");
    for (const std::string& secret : {kSdkKey, kInter, kRewarded, kBanner, std::string("player-secret-id")}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
    auto loads = Calls("ads.jsonl", "loadInterstitial");
    ASSERT_FALSE(loads.empty());
    // Units are numbered in the order they are first used: the interstitial was loaded first, so
    // it is unit-1.
    EXPECT_EQ(loads[0]["args"]["unit"], "unit-1");
    // The record keeps a yes or no about the key's form in place of the key.
    EXPECT_EQ(Calls("ads.jsonl", "setSdkKey")[0]["args"]["wellFormed"], true);
}

TEST_F(AdMediationStandIn, MalformedSdkKeyIsReportedWithoutShowingIt) {
    StartRun();
    LogCapture log;
    AdMediation::SetSdkKey("short-key-value");
    EXPECT_TRUE(log.Contains("Ad mediation: the SDK key is not an 86-character URL-safe token", LogLevel::Error));
    // The message describes the expected form but must not quote what was passed in.
    for (const auto& e : log.Entries()) EXPECT_EQ(e.text.find("short-key-value"), std::string::npos);
    // 85 letters and an exclamation mark make the right length of 86, so this key can only be
    // refused for its last character, which is not URL-safe.
    AdMediation::SetSdkKey(std::string(85, 'a') + "!");
    // Index 1 is the second setSdkKey of the test; index 0 is the short key, because every test
    // starts with an empty data folder.
    EXPECT_EQ(Calls("ads.jsonl", "setSdkKey")[1]["args"]["wellFormed"], false);
}

}  // namespace

namespace {

// Presses the named overlay button where it is drawn.
class OverlayFinger : public InputSource {
public:
    // Hands over one event per call, so a press and its release arrive in separate polls, as they
    // would from a real finger.
    void Poll(long long, std::vector<InputEvent>& out) override {
        if (queue_.empty()) return;
        out.push_back(queue_.front());
        queue_.erase(queue_.begin());
    }
    // Only queues the two events. The caller must run at least two polls before the release has
    // been delivered.
    void Tap(Vec2 at) {
        queue_.push_back({InputEvent::Type::PointerDown, at});
        queue_.push_back({InputEvent::Type::PointerUp, at});
    }

private:
    std::vector<InputEvent> queue_;
};

// Returns the first active object of that name, or null. An inactive object counts as absent, so
// null means "not on screen" to the tests. The scene keeps ownership of the object.
SceneObject* FindObject(const std::string& name) {
    SceneObject* found = nullptr;
    SceneObject::ForEachLoadedObject([&](SceneObject& o) {
        if (!found && o.Name() == name && o.ActiveInHierarchy()) found = &o;
    });
    return found;
}

class AdOverlay : public ServiceTest {};

TEST_F(AdOverlay, ShownAdCountsDownAndItsCloseButtonEndsItWithoutReward) {
    // With both delays at 0.0 a couple of frames are enough to initialise and to load. The 3.0 s
    // duration leaves room to read the countdown twice before closing early.
    WriteSettings({{"ads", {{"initializeDelay", 0.0}, {"loadDelay", 0.0}, {"adDuration", 3.0}, {"autoClose", "never"}, {"headlessOutcome", "countdown"}}}});
    Engine& engine = StartRun();
    // The scene adds nothing of its own, so the searches by name meet only what the overlay
    // creates.
    Scenes::Register("Empty", [](Scene&) {});
    engine.LoadSceneNow("Empty");
    OverlayFinger finger;
    engine.AddInputSource(&finger);
    int rewards = 0, hidden = 0;
    AdMediation::Callbacks().Rewarded.OnAdReceivedRewardEvent.Subscribe([&](const std::string&, const Reward&, const AdInfo&) { ++rewards; });
    AdMediation::Callbacks().Rewarded.OnAdHiddenEvent.Subscribe([&](const std::string&, const AdInfo&) { ++hidden; });
    AdMediation::SetSdkKey(std::string(86, 'k'));
    AdMediation::InitializeSdk();
    engine.RunFrames(2);
    AdMediation::LoadRewardedAd("r");
    engine.RunFrames(2);
    AdMediation::ShowRewardedAd("r");
    engine.RunSeconds(1.0);

    SceneObject* countdown = FindObject("Ad Countdown");
    ASSERT_NE(countdown, nullptr) << "the ad is on screen";
    // The ad goes up a frame after the call, so after 1.0 s slightly more than 2 s remain and the
    // label still reads 3; a second later slightly more than 1 s remains and it reads 2.
    EXPECT_EQ(countdown->GetComponent<TextLabel>()->Text(), "Reward in 3 s");
    engine.RunSeconds(1.0);
    EXPECT_EQ(countdown->GetComponent<TextLabel>()->Text(), "Reward in 2 s");

    SceneObject* close = FindObject("Ad Close Button");
    ASSERT_NE(close, nullptr);
    // The press is aimed at the button's current screen rectangle, so the test follows the layout
    // and holds no fixed coordinates.
    finger.Tap(RectTransform::Of(*close)->ScreenRect().Center());
    // Two frames deliver the press and the release; the others leave time for the close to be
    // reported and the overlay to go.
    engine.RunFrames(4);
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(FindObject("Ad Fullscreen"), nullptr);
    // The engine was given a pointer to a local and lives on until TearDown, so the source has to
    // be taken out before finger goes out of scope.
    engine.RemoveInputSource(&finger);
}

// Until an ad fills it a shown banner draws nothing and takes no room; the frame it fills, it is
// drawn whole, label and all, and the game's screens move above it.
TEST_F(AdOverlay, ABannerAppearsWholeOnceLoadedAndKeepsTheSafeAreaAboveIt) {
    // The 1.0 s loadDelay keeps the banner shown but unfilled for many frames, which the loop
    // below examines one by one.
    WriteSettings({{"ads", {{"initializeDelay", 0.0}, {"loadDelay", 1.0}}}});
    Engine& engine = StartRun();
    Scenes::Register("Empty", [](Scene&) {});
    engine.LoadSceneNow("Empty");
    AdMediation::SetSdkKey(std::string(86, 'k'));
    AdMediation::InitializeSdk();
    engine.RunFrames(2);
    AdMediation::CreateBanner("secret-banner", BannerPosition::BottomCenter);
    AdMediation::ShowBanner("secret-banner");
    // Nothing shows while the ad loads, but its strip is kept from the next frame on, so what the
    // game lays out does not move when the ad arrives.
    const Rect aboveTheStrip{0, 85, 540, 875};  // the 1080 x 170 strip at scale 0.5
    engine.RunFrames(2);
    SceneObject* text = nullptr;
    int framesWithout = 0;
    // Stops as soon as the label is found. The limit of 120 frames lets a banner that never fills
    // fail at the assertion below instead of looping forever.
    for (; framesWithout < 120 && !(text = FindObject("Ad Banner Text")); ++framesWithout) {
        // The strip is 170 x 0.5 = 85 high and y is measured from the bottom, so the safe area
        // starts at 85 and is 960 - 85 = 875 tall.
        EXPECT_EQ(Screen::SafeArea(), aboveTheStrip) << "frame " << framesWithout;
        ASSERT_NE(FindObject("Ad BANNER unit-1"), nullptr) << "the strip's holder";
        EXPECT_TRUE(FindObject("Ad BANNER unit-1")->GetComponents<Graphic>().empty()) << "draws nothing";
        engine.RunFrames(1);
    }
    ASSERT_NE(text, nullptr);
    // A banner that filled at once would leave the loop with a count near 0, and the checks inside
    // it would have proved almost nothing.
    EXPECT_GE(framesWithout, 50) << "nothing shows while the ad loads";
    EXPECT_EQ(text->GetComponent<TextLabel>()->Text(), "Banner ad (stand-in)");
    engine.RunFrames(1);
    EXPECT_EQ(Screen::SafeArea(), aboveTheStrip);

    // Hiding gives the strip back: the safe area is the full 540 x 960 again.
    AdMediation::HideBanner("secret-banner");
    engine.RunFrames(2);
    EXPECT_EQ(Screen::SafeArea(), (Rect{0, 0, 540, 960}));
}

TEST_F(AdOverlay, BannerStripAndDebuggerListTheUnits) {
    WriteSettings({{"ads", {{"initializeDelay", 0.0}, {"loadDelay", 0.0}}}});
    Engine& engine = StartRun();
    Scenes::Register("Empty", [](Scene&) {});
    engine.LoadSceneNow("Empty");
    AdMediation::SetSdkKey(std::string(86, 'k'));
    AdMediation::InitializeSdk();
    engine.RunFrames(2);
    // Loaded before the banner is created, so the interstitial becomes unit-1 and the banner
    // unit-2 in the names below.
    AdMediation::LoadInterstitial("secret-inter");
    AdMediation::CreateBanner("secret-banner", BannerPosition::BottomCenter);
    AdMediation::ShowBanner("secret-banner");
    engine.RunFrames(3);
    SceneObject* banner = FindObject("Ad BANNER unit-2");
    ASSERT_NE(banner, nullptr);
    EXPECT_NEAR(RectTransform::Of(*banner)->ScreenRect().y, 0.0f, 0.5f) << "at the bottom of the screen";
    // Existing in the scene does not prove that something is drawn, so the draw list is built and
    // searched for the instance id of the banner's Image.
    CanvasSystem::Get().BuildDrawList();
    bool drawn = false;
    for (const auto& item : CanvasSystem::Get().DrawList().items) {
        drawn = drawn || item.element == banner->GetComponent<Image>()->InstanceId();
    }
    EXPECT_TRUE(drawn) << "the banner is drawn";

    AdMediation::ShowMediationDebugger();
    engine.RunFrames(1);
    SceneObject* units = FindObject("Mediation Debugger Units");
    ASSERT_NE(units, nullptr);
    std::string text = units->GetComponent<TextLabel>()->Text();
    EXPECT_NE(text.find("Interstitial unit-1: loaded"), std::string::npos) << text;
    EXPECT_NE(text.find("Banner unit-2: loaded, shown"), std::string::npos) << text;
    // Both ids begin with "secret", so one search covers the two of them.
    EXPECT_EQ(text.find("secret"), std::string::npos) << "unit ids stay off the screen";

    AdMediation::HideBanner("secret-banner");
    engine.RunFrames(2);
    // FindObject skips inactive objects, so this holds whether hiding removes the banner's object
    // or only switches it off.
    EXPECT_EQ(FindObject("Ad BANNER unit-2"), nullptr);
}

}  // namespace
