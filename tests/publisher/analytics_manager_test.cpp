/*
 * Checks the analytics manager, the tracking wrapper, the player id, the start-up of the publisher
 * managers and AtomicEvent under many threads. The analytics tests call the manager's static
 * functions or let simulated time pass, then compare the service's JSON records and the number of
 * events raised. Remote configuration arrives after a delay set per test, and each live manager
 * relays it to the static events, so the counts depend on how many managers exist. The AtomicEvent
 * test needs no engine.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "content/publisher_services.h"
#include "engine/services/analytics_service.h"
#include "platform/log.h"
#include "publisher/AmplitudeWrapper.h"
#include "publisher/PlayerID.h"
#include "publisher/QuenfallAdvertisingManager.h"
#include "publisher/QuenfallAnalyticsManager.h"
#include "publisher/QuenfallPrivacyManager.h"
#include "publisher/publisher_fixture.h"

namespace {

using namespace QuenfallSDK;

class AnalyticsManager : public PublisherTest {
protected:
    // Ready and updated ids are kept apart because each event has its own unsubscribe call. They
    // are dropped before the base class tears down, as the handlers count into locals of a test
    // that has returned.
    void TearDown() override {
        for (int id : ready_) QuenfallAnalyticsManager::UnsubscribeOnRemoteConfigsReady(id);
        for (int id : updated_) QuenfallAnalyticsManager::UnsubscribeOnRemoteConfigsUpdated(id);
        PublisherTest::TearDown();
    }
    std::vector<int> ready_, updated_;
};

TEST_F(AnalyticsManager, LevelEventsCarryTheLevelAsTheOnlyProgressionName) {
    StartScene();
    SceneObject::Create("Analytics")->AddComponent<QuenfallAnalyticsManager>();
    QuenfallAnalyticsManager::StartLevel(12);
    QuenfallAnalyticsManager::FinishLevel(12, 0);
    QuenfallAnalyticsManager::FailLevel(3, 40);
    QuenfallAnalyticsManager::CustomTrackingEvent("shop_opened", 2.5f);
    auto events = Calls("analytics.jsonl", "progressionEvent");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]["args"], (nlohmann::json{{"status", "Start"}, {"progression01", "12"}}));
    // A score of 0 is still written, whereas a start carries no score field at all. The level
    // number travels as text, so 12 becomes "12".
    EXPECT_EQ(events[1]["args"], (nlohmann::json{{"status", "Complete"}, {"progression01", "12"}, {"score", 0}}));
    EXPECT_EQ(events[2]["args"], (nlohmann::json{{"status", "Fail"}, {"progression01", "3"}, {"score", 40}}));
    auto design = Calls("analytics.jsonl", "designEvent");
    ASSERT_EQ(design.size(), 1u);
    EXPECT_EQ(design[0]["args"], (nlohmann::json{{"eventId", "shop_opened"}, {"value", 2.5}}));
    // No frame has run in this test, so neither the initialisation nor the event records wait for
    // one.
    EXPECT_EQ(Calls("analytics.jsonl", "initialize").size(), 1u) << "the manager initialises at creation";
}

TEST_F(AnalyticsManager, ReadyIsRaisedOncePerManagerAndUpdatesEveryTime) {
    Engine& engine = StartScene({}, {{"remoteConfigsDelay", 0.2}, {"remoteConfigs", {{"minAdsTime", "45"}}}});
    int ready = 0, updated = 0;
    ready_.push_back(QuenfallAnalyticsManager::SubscribeOnRemoteConfigsReady([&] { ++ready; }));
    updated_.push_back(QuenfallAnalyticsManager::SubscribeOnRemoteConfigsUpdated([&] { ++updated; }));
    auto* first = SceneObject::Create("Analytics A")->AddComponent<QuenfallAnalyticsManager>();
    SceneObject::Create("Analytics B")->AddComponent<QuenfallAnalyticsManager>();
    // ReadyCallback() is true while the manager still waits to announce the configuration and
    // false once it has done so.
    EXPECT_TRUE(first->ReadyCallback());
    EXPECT_FALSE(QuenfallAnalyticsManager::IsRemoteConfigsReady());
    EXPECT_EQ(QuenfallAnalyticsManager::GetRemoteConfigsValueAsString("minAdsTime"), std::nullopt);
    engine.RunSeconds(0.3);
    EXPECT_EQ(ready, 2) << "two managers, two ready notifications";
    EXPECT_EQ(updated, 2) << "each manager passes the service's update on";
    EXPECT_FALSE(first->ReadyCallback());
    EXPECT_EQ(QuenfallAnalyticsManager::GetRemoteConfigsValueAsString("minAdsTime"), "45");
    EXPECT_EQ(QuenfallAnalyticsManager::GetRemoteConfigsValueAsString("unknown"), std::nullopt);
    EXPECT_EQ(nlohmann::json::parse(QuenfallAnalyticsManager::GetRemoteConfigsContentAsString())["minAdsTime"], "45");

    // Created once the configuration is ready: raised during creation, before any frame.
    SceneObject::Create("Analytics C")->AddComponent<QuenfallAnalyticsManager>();
    EXPECT_EQ(ready, 3);

    AnalyticsService::Get().PushRemoteConfigs({{"minAdsTime", "50"}});
    engine.RunFrames(1);
    // The push is relayed by A, B and C, which adds three to the two from the first arrival. C's
    // late creation raised ready but no update, and a further push does not raise ready again.
    EXPECT_EQ(updated, 2 + 3);
    EXPECT_EQ(ready, 3);
}

TEST_F(AnalyticsManager, NeverReadyKeepsWaitingAndRaisesNothing) {
    Engine& engine = StartScene({}, {{"remoteConfigsDelay", -1}});
    int ready = 0;
    ready_.push_back(QuenfallAnalyticsManager::SubscribeOnRemoteConfigsReady([&] { ++ready; }));
    auto* manager = SceneObject::Create("Analytics")->AddComponent<QuenfallAnalyticsManager>();
    // With a delay of -1 the configuration does not arrive. The manager shows no time limit within
    // these 5 seconds and raises no substitute event, so code that waits for ready needs its own
    // way out.
    engine.RunSeconds(5.0);
    EXPECT_EQ(ready, 0);
    EXPECT_TRUE(manager->ReadyCallback());
}

TEST_F(AnalyticsManager, DestroyedManagerNoLongerPassesUpdatesOn) {
    Engine& engine = StartScene({}, {{"remoteConfigsDelay", 0.1}});
    int updated = 0;
    updated_.push_back(QuenfallAnalyticsManager::SubscribeOnRemoteConfigsUpdated([&] { ++updated; }));
    auto* object = SceneObject::Create("Analytics");
    object->AddComponent<QuenfallAnalyticsManager>();
    // The object goes before the configuration arrives at 0.1 seconds. The manager must have
    // detached its handler by then, or the update would still be passed on.
    Destroy(object);
    engine.RunSeconds(0.3);
    EXPECT_EQ(updated, 0);
}

TEST_F(AnalyticsManager, TrackingAnswersAllInitialiseTheService) {
    struct Case {
        const char* answer;
    } cases[] = {{"authorized"}, {"denied"}, {"restricted"}, {"notDetermined"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Engine& engine = StartScene({}, {{"trackingAuthorization", c.answer}});
        auto* manager = SceneObject::Create("Analytics")->AddComponent<QuenfallAnalyticsManager>();
        // Adding the manager already initialises the service, so the checks compare with a
        // starting count instead of expecting exactly one record.
        size_t before = Calls("analytics.jsonl", "initialize").size();
        Analytics::RequestTrackingAuthorization(manager);
        // The answer comes back on the next frame, not inside the request.
        EXPECT_EQ(Calls("analytics.jsonl", "initialize").size(), before);
        engine.RunFrames(1);
        EXPECT_EQ(Calls("analytics.jsonl", "initialize").size(), before + 1);
        EndRun();
    }
}

TEST_F(AnalyticsManager, TrackLogsTheFixedFormat) {
    StartScene();
    LogCapture log;
    AmplitudeWrapper::Track(AmplitudeWrapper::TrackID::LevelFailed, 7);
    AmplitudeWrapper::Track(AmplitudeWrapper::TrackID::GameStarted, -1);
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"TrackEvent: <b>LevelFailed</b> (7)", "TrackEvent: <b>GameStarted</b> (-1)"}));
}

TEST_F(AnalyticsManager, PlayerIdIsTheDeviceIdAskedOnce) {
    StartScene();
    // Clears an id that an earlier test may have left cached, so the first ID() call below has to
    // fetch it.
    PlayerID::Reset();
    std::string id = PlayerID::ID();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(PlayerID::ID(), id);
}

class StartUp : public PublisherTest {};

TEST_F(StartUp, ManagersJoinTheFirstSceneInOrderAndSurviveLoadsAsTheySay) {
    // Where the consent rules apply the analytics records wait for the player's answer.
    Engine& engine = StartScene({{"consentDialogState", "doesNotApply"}});
    // This comes before the first scene load, because the managers join the first scene that is
    // loaded.
    StartPublisherServices();
    Scenes::Register("Next", [](Scene&) {});
    engine.LoadSceneNow("OtherScene");
    auto* privacy = QuenfallPrivacyManager::Instance();
    auto* ads = QuenfallAdvertisingManager::Instance();
    ASSERT_NE(privacy, nullptr);
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(ads->InterstitialAdUnit(), std::nullopt) << "nothing is read before the service is initialised";
    engine.RunSeconds(0.3);
    EXPECT_EQ(ads->InterstitialAdUnit(), "standin-interstitial-unit");

    EXPECT_EQ(Calls("analytics.jsonl", "initialize").size(), 1u);
    // Ad-mediation start-up: the key before the initialisation, both on the first frame.
    auto ads_records = Records("ads.jsonl");
    ASSERT_GE(ads_records.size(), 2u);
    EXPECT_EQ(ads_records[0]["call"], "setSdkKey");
    EXPECT_EQ(ads_records[0]["args"]["wellFormed"], true);
    EXPECT_EQ(ads_records[1]["call"], "initializeSdk");

    engine.LoadSceneNow("Next");
    engine.RunFrames(2);
    EXPECT_EQ(QuenfallPrivacyManager::Instance(), privacy);
    EXPECT_EQ(QuenfallAdvertisingManager::Instance(), ads);
    // The privacy and advertising managers are compared by pointer because the same objects must
    // survive the load. The analytics manager need not be the same one, so it is counted instead,
    // and a count of 1 also rules out a leftover beside it.
    int analyticsManagers = 0;
    SceneObject::ForEachLoadedObject([&](SceneObject& o) {
        if (o.GetComponent<QuenfallAnalyticsManager>()) ++analyticsManagers;
    });
    EXPECT_EQ(analyticsManagers, 1) << "the first scene's analytics manager went with its scene";
    EXPECT_EQ(Calls("ads.jsonl", "initializeSdk").size(), 1u);
}

}  // namespace

namespace {

TEST(AtomicEvent, SubscribersAddedAndRemovedFromManyThreadsAreNeitherLostNorKept) {
    QuenfallSDK::AtomicEvent<int> event;
    // Eight threads add 200 subscribers each, 1600 in all, and those with an odd i leave at once,
    // so one Raise must make 800 calls. A lost subscription would lower the count and a lost
    // removal would raise it.
    constexpr int kThreads = 8, kEach = 200;
    std::atomic<int> calls{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                int id = event.Subscribe([&](int) { ++calls; });
                // Every other subscriber leaves again at once.
                if (i % 2) event.Unsubscribe(id);
            }
        });
    }
    // Raise waits until the threads have joined, so the subscriber list is final by then. The test
    // covers concurrent changes to the list, not raising during them.
    for (auto& th : threads) th.join();
    event.Raise(1);
    EXPECT_EQ(calls.load(), kThreads * kEach / 2);

    QuenfallSDK::AtomicEvent<> empty;
    empty.Raise();  // nobody listening: nothing happens
    EXPECT_FALSE(empty.HasSubscribers());
}

}  // namespace
