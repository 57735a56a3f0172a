#include <gtest/gtest.h>

#include "engine/services/analytics_service.h"
#include "platform/ad_mediation.h"
#include "platform/analytics.h"
#include "platform/attribution.h"
#include "platform/log.h"
#include "services/service_fixture.h"

namespace {

// Turns each answer into one string, so a single vector comparison checks which answers came, in
// what order and with what data. The failures drop their message, so no test depends on its
// wording.
class RecordingListener : public Object, public IConversionDataListener {
public:
    std::vector<std::string> heard;
    void onConversionDataSuccess(const std::string& data) override { heard.push_back("success " + data); }
    void onConversionDataFail(const std::string&) override { heard.push_back("fail"); }
    void onAppOpenAttribution(const std::string& data) override { heard.push_back("open " + data); }
    void onAppOpenAttributionFailure(const std::string&) override { heard.push_back("open fail"); }
};

class AttributionStandIn : public ServiceTest {};

// An app-open answer is heard only where the settings ask for one: the organic case gets the
// conversion data alone, while the other two hear the conversion first and the app-open second.
TEST_F(AttributionStandIn, ListenerHearsTheConfiguredOutcomesAfterTheStart) {
    struct Case {
        const char* name;
        nlohmann::json settings;
        std::vector<std::string> expected;
    } cases[] = {
        {"organic install", {{"conversionData", {{"af_status", "Organic"}}}}, {"success {\"af_status\":\"Organic\"}"}},
        {"conversion fails, app opened from a link",
         {{"conversionDataFails", true}, {"appOpenAttribution", {{"link", "x"}}}},
         {"fail", "open {\"link\":\"x\"}"}},
        {"both fail", {{"conversionDataFails", true}, {"appOpenAttributionFails", true}}, {"fail", "open fail"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json settings = c.settings;
        // Every case uses the same delay: at 0.4 s nothing may have been heard, at 0.6 s
        // everything must have been.
        settings["conversionDataDelay"] = 0.5;
        WriteSettings({{"attribution", settings}});
        Engine& engine = StartRun();
        RecordingListener listener;
        Attribution::InitSdk("dev-key-secret", "app-id-secret", &listener);
        Attribution::StartSdk();
        engine.RunSeconds(0.4);
        EXPECT_TRUE(listener.heard.empty());
        engine.RunSeconds(0.2);
        EXPECT_EQ(listener.heard, c.expected);
    }
    // The developer key and the app id given to InitSdk must not appear in the record.
    std::string text = FileText("attribution.jsonl");
    EXPECT_EQ(text.find("dev-key-secret"), std::string::npos);
    EXPECT_EQ(text.find("app-id-secret"), std::string::npos);
}

// Counts into a number the test owns, so a call after the listener is gone still shows.
class CountingListener : public Object, public IConversionDataListener {
public:
    // Keeps a reference to the counter, so the counter must outlive the listener; the test
    // declares it first.
    explicit CountingListener(int& calls) : calls_(calls) {}
    void onConversionDataSuccess(const std::string&) override { ++calls_; }
    void onConversionDataFail(const std::string&) override { ++calls_; }
    void onAppOpenAttribution(const std::string&) override { ++calls_; }
    void onAppOpenAttributionFailure(const std::string&) override { ++calls_; }

private:
    int& calls_;
};

TEST_F(AttributionStandIn, ListenerGoneBeforeTheAnswerHearsNothing) {
    // The pass that keeps the listener shows that 2.0 s is long enough for an answer. Without it,
    // a count of 0 in the other pass could simply mean that none was due yet.
    for (bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "listener gone" : "listener kept");
        Engine& engine = StartRun();
        int calls = 0;
        auto listener = std::make_unique<CountingListener>(calls);
        Attribution::InitSdk("k", "a", listener.get());
        Attribution::StartSdk();
        // Destroyed after StartSdk, while the answer is still pending. InitSdk got a bare pointer
        // and no ownership, so the service has to notice by itself that the listener is gone.
        if (gone) listener.reset();
        engine.RunSeconds(2.0);
        EXPECT_EQ(calls, gone ? 0 : 1) << "the conversion data alone";
    }
}

TEST_F(AttributionStandIn, StartWithoutInitialisationIsRefused) {
    StartRun();
    LogCapture log;
    Attribution::StartSdk();
    EXPECT_FALSE(Attribution::IsStarted());
    EXPECT_TRUE(log.Contains("Attribution: started before it was initialised; nothing is measured", LogLevel::Error));
    // Logging works without initialisation. The line goes to the log as tag, colon and text, and
    // to the record with the tag as a field of its own.
    Attribution::Log("didReceiveConversionData", "{}");
    EXPECT_TRUE(log.Contains("didReceiveConversionData: {}", LogLevel::Info));
    EXPECT_EQ(Calls("attribution.jsonl", "log")[0]["args"]["tag"], "didReceiveConversionData");
}

TEST_F(AttributionStandIn, AnalyticsForwardsAdRevenueOnceSubscribed) {
    WriteSettings({{"ads", {{"initializeDelay", 0.0}, {"loadDelay", 0.0}, {"adDuration", 0.1}, {"headlessOutcome", "countdown"}}}});
    Engine& engine = StartRun();
    AdMediation::SetSdkKey(std::string(86, 'x'));
    AdMediation::InitializeSdk();
    Analytics::SubscribeToAdImpressions();
    // Subscribed twice on purpose: a second handler would write a second adImpression for the one
    // ad shown.
    Analytics::SubscribeToAdImpressions();
    engine.RunFrames(2);
    AdMediation::LoadInterstitial("u");
    engine.RunFrames(2);
    AdMediation::ShowInterstitial("u", "level end");
    engine.RunFrames(3);
    auto impressions = Calls("analytics.jsonl", "adImpression");
    ASSERT_EQ(impressions.size(), 1u) << "subscribing twice forwards once";
    EXPECT_EQ(impressions[0]["args"]["adFormat"], "INTER");
    // The placement is the second argument of ShowInterstitial, carried through the revenue event
    // into the analytics record.
    EXPECT_EQ(impressions[0]["args"]["placement"], "level end");
}

}  // namespace
