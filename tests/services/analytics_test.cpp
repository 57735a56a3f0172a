/*
 * Drives the Analytics calls through an engine on simulated time and checks what they leave
 * behind: JSON records in analytics.jsonl, callbacks, log lines and the values later calls return.
 * The tests that need settings write them before StartRun, so that the new run finds them. Records
 * are read back by call name while the engine is still alive, so a record has to be in the file by
 * the time its call returns. The data folder outlives a run, which lets one test carry state from
 * one engine to the next.
 */
#include <gtest/gtest.h>

#include "engine/services/analytics_service.h"
#include "platform/analytics.h"
#include "platform/log.h"
#include "services/service_fixture.h"

namespace {

class AnalyticsStandIn : public ServiceTest {};

// The score is optional, and a score of 0 is not the same as no score: the third event must still
// carry it.
TEST_F(AnalyticsStandIn, ProgressionEventsCarryStatusNamesAndOptionalScore) {
    StartRun();
    Analytics::Initialize("game-key-123", "secret-456");
    Analytics::AddProgressionEvent(ProgressionStatus::Start, "12");
    Analytics::AddProgressionEvent(ProgressionStatus::Fail, "3", 40);
    Analytics::AddProgressionEvent(ProgressionStatus::Complete, "4", "b", "c", 0);

    auto events = Calls("analytics.jsonl", "progressionEvent");
    ASSERT_EQ(events.size(), 3u);
    // Comparing the whole args object also proves absence: a "score" or "progression02" key
    // written for an event that was given none would fail here.
    EXPECT_EQ(events[0]["args"], (nlohmann::json{{"status", "Start"}, {"progression01", "12"}}));
    EXPECT_EQ(events[1]["args"], (nlohmann::json{{"status", "Fail"}, {"progression01", "3"}, {"score", 40}}));
    EXPECT_EQ(events[2]["args"]["progression02"], "b");
    EXPECT_EQ(events[2]["args"]["progression03"], "c");
    EXPECT_EQ(events[2]["args"]["score"], 0);
    for (const auto& e : events) {
        EXPECT_TRUE(e.contains("time"));
        EXPECT_TRUE(e.contains("frame"));
    }
}

TEST_F(AnalyticsStandIn, KeysAreNeverWrittenOnlyThatTheyWereSet) {
    StartRun();
    Analytics::Initialize("game-key-123", "secret-456");
    Analytics::Initialize("game-key-123", "secret-456");
    // Searches the raw text rather than parsed fields, so a key leaking into any part of any
    // record is caught.
    std::string text = FileText("analytics.jsonl");
    EXPECT_EQ(text.find("game-key-123"), std::string::npos);
    EXPECT_EQ(text.find("secret-456"), std::string::npos);
    auto inits = Calls("analytics.jsonl", "initialize");
    // The second Initialize is recorded too, marked as a repeat, rather than dropped.
    ASSERT_EQ(inits.size(), 2u);
    EXPECT_EQ(inits[0]["args"]["gameKeySet"], true);
    EXPECT_EQ(inits[0]["args"]["alreadyInitialized"], false);
    EXPECT_EQ(inits[1]["args"]["alreadyInitialized"], true);
}

TEST_F(AnalyticsStandIn, SubmissionOffWritesNoEventsButTheSwitchAndHoldsAcrossRuns) {
    StartRun();
    Analytics::Initialize();
    Analytics::SetEnabledEventSubmission(false);
    Analytics::AddDesignEvent("hidden", 1.0f);
    Analytics::AddProgressionEvent(ProgressionStatus::Start, "1");
    EndRun();

    StartRun();
    // Nothing has set the switch in this run: the false comes from what the previous run left in
    // the data folder.
    EXPECT_FALSE(Analytics::IsEventSubmissionEnabled());
    Analytics::AddDesignEvent("still hidden");
    Analytics::SetEnabledEventSubmission(true);
    Analytics::AddDesignEvent("shown", 2.5f);

    // The file holds the records of both runs, so this also covers the progression event sent
    // before EndRun.
    EXPECT_TRUE(Calls("analytics.jsonl", "progressionEvent").empty());
    auto designs = Calls("analytics.jsonl", "designEvent");
    ASSERT_EQ(designs.size(), 1u);
    EXPECT_EQ(designs[0]["args"]["eventId"], "shown");
    EXPECT_EQ(designs[0]["args"]["value"], 2.5);
    // One record for switching off in the first run and one for switching on in the second; the
    // switch is recorded even when it turns submission off.
    EXPECT_EQ(Calls("analytics.jsonl", "setEnabledEventSubmission").size(), 2u);
}

TEST_F(AnalyticsStandIn, RemoteConfigsBecomeReadyAfterTheDelayOnALaterFrame) {
    WriteSettings({{"analytics", {{"remoteConfigsDelay", 0.5}, {"remoteConfigs", {{"minAdsTime", "45"}, {"ratio", 0.25}, {"flag", "true"}}}}}});
    Engine& engine = StartRun();
    // Counted apart because they differ later: the first delivery raises both, a pushed update
    // raises only the second.
    int ready = 0, updated = 0;
    Analytics::SubscribeRemoteConfigsReady([&] { ++ready; });
    Analytics::SubscribeRemoteConfigsUpdated([&] { ++updated; });
    Analytics::Initialize();
    EXPECT_FALSE(Analytics::IsRemoteConfigsReady());
    // Before the configs are ready, reads behave as if no key existed: nullopt without a default,
    // the caller's default with one, and an empty object as content.
    EXPECT_EQ(Analytics::GetRemoteConfigsValueAsString("minAdsTime"), std::nullopt);
    EXPECT_EQ(Analytics::GetRemoteConfigsValueAsInt("minAdsTime", 30), 30);
    EXPECT_EQ(Analytics::GetRemoteConfigsContentAsString(), "{}");

    // With a delay of 0.5, 0.4 seconds is too early; the further 0.2 brings the total to 0.6 and
    // the configs arrive.
    engine.RunSeconds(0.4);
    EXPECT_FALSE(Analytics::IsRemoteConfigsReady());
    engine.RunSeconds(0.2);
    EXPECT_TRUE(Analytics::IsRemoteConfigsReady());
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(updated, 1);

    EXPECT_EQ(Analytics::GetRemoteConfigsValueAsString("minAdsTime"), "45");
    // Values are converted on reading: the string "45" reads as the integer 45, and the string
    // "true" reads as a boolean but not as an integer.
    EXPECT_EQ(Analytics::GetRemoteConfigsValueAsInt("minAdsTime", 30), 45);
    EXPECT_FLOAT_EQ(Analytics::GetRemoteConfigsValueAsFloat("ratio", 1.0f), 0.25f);
    EXPECT_TRUE(Analytics::GetRemoteConfigsValueAsBool("flag", false));
    EXPECT_EQ(Analytics::GetRemoteConfigsValueAsInt("flag", -1), -1) << "unparsable reads give the default";
    EXPECT_EQ(Analytics::GetRemoteConfigsValueAsString("missing"), std::nullopt);
    EXPECT_EQ(Analytics::GetRemoteConfigsValueAsString("missing", std::string("x")), "x");
    auto content = nlohmann::json::parse(Analytics::GetRemoteConfigsContentAsString());
    EXPECT_EQ(content["minAdsTime"], "45");

    // The push is held until the next frame, so subscribers are not called back from within the
    // caller's own code.
    AnalyticsService::Get().PushRemoteConfigs({{"minAdsTime", "60"}});
    EXPECT_EQ(updated, 1) << "an update is never delivered inside the call that caused it";
    engine.RunFrames(1);
    EXPECT_EQ(updated, 2);
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(Analytics::GetRemoteConfigsValueAsInt("minAdsTime", 0), 60);
}

TEST_F(AnalyticsStandIn, BadSettingsFieldIsOneErrorLineAndTheDefault) {
    WriteSettings({{"analytics", {{"remoteConfigsDelay", "soon"}, {"trackingAuthorization", "maybe"}}}});
    // Capturing has to begin before StartRun, or errors logged while the run starts would be
    // missed.
    LogCapture log;
    Engine& engine = StartRun();
    Analytics::Initialize();
    int delayErrors = 0, answerErrors = 0;
    for (const auto& e : log.Entries()) {
        if (e.level != LogLevel::Error) continue;
        if (e.text.find("analytics.remoteConfigsDelay") != std::string::npos) ++delayErrors;
        if (e.text.find("analytics.trackingAuthorization") != std::string::npos) ++answerErrors;
    }
    EXPECT_EQ(delayErrors, 1);
    EXPECT_EQ(answerErrors, 1);
    engine.RunSeconds(1.1);  // the game's own delay of one second still holds
    EXPECT_TRUE(Analytics::IsRemoteConfigsReady());
}

}  // namespace
