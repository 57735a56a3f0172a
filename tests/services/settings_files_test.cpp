// The data folder's services.json overrides the game's own settings; a broken one is said once a
// run and the game's own settings hold, whatever the file holds.
#include <gtest/gtest.h>

#include "engine/services/ad_mediation_service.h"
#include "engine/services/analytics_service.h"
#include "engine/services/attribution_service.h"
#include "platform/ad_mediation.h"
#include "platform/attribution.h"
#include "platform/log.h"
#include "services/service_fixture.h"

namespace {

// Adds raw text to the fixture, since its WriteSettings takes parsed JSON and so could not produce
// a file that is not valid JSON.
class ServiceSettingsFiles : public ServiceTest {
protected:
    // The temporary stream closes at the end of the statement, so the text is in the file before a
    // run starts.
    void WriteText(const std::string& text) { std::ofstream(Files::Join(folder_, "services.json")) << text; }

    // Starts a run that reads every service's section; returns the error lines about the file.
    std::vector<std::string> RunAllServices() {
        // Made before StartRun so that it also catches errors logged while the engine is being
        // built.
        LogCapture log;
        StartRun();
        // All three services take their settings from the one file, so a fault reported by each
        // reader would show up as three lines instead of one.
        AdMediationService::Get();
        AttributionService::Get();
        AnalyticsService::Get();
        std::vector<std::string> lines;
        for (const auto& e : log.Entries()) {
            if (e.level == LogLevel::Error && e.text.find("services.json") != std::string::npos) lines.push_back(e.text);
        }
        return lines;
    }
};

TEST_F(ServiceSettingsFiles, ABrokenOverrideIsOneLineARunAndTheGamesOwnSettingsHold) {
    // 300000 open brackets would exhaust the stack of a parser that recursed once per level; the
    // depth limit of 16 has to stop it first.
    const std::string deep = "{\"ads\": {\"x\": " + std::string(300000, '[') + std::string(300000, ']') + "}}";
    struct Case {
        std::string text;
        std::string says;
    };
    // The expected text names the place of the fault. In "nope" the n could still begin null, so
    // the error falls on column 2; 1e999 is well-formed JSON but beyond the range of a double.
    const Case cases[] = {
        {"nope", "$: not valid JSON: parse error at line 1, column 2"},
        {R"({"ads": {"loadDelay": 1e999}})", "$.ads.loadDelay: the number 1e999 is too large"},
        {deep, "nested deeper than 16 levels"},
        {R"({"ads": {"sdkKey": "a"}, "ads": {"sdkKey": "b"}})", "$.ads: the key appears twice"},
    };
    for (const Case& c : cases) {
        WriteText(c.text);
        // The second run meets the same unchanged file and must report it again: the limit of one
        // line applies to a run, not to the process.
        for (int run = 0; run < 2; ++run) {
            std::vector<std::string> lines = RunAllServices();
            // Has to be an ASSERT, as the checks below read lines[0].
            ASSERT_EQ(lines.size(), 1u) << c.says << ", run " << run;
            EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find("using the defaults"), std::string::npos) << lines[0];
            EXPECT_EQ(AdMediation::ConfiguredSdkKey().size(), 86u) << "the game's own key, from the assets";
            EXPECT_EQ(Attribution::ConfiguredDevKey(), "standin-attribution-dev-key");
        }
    }
}

}  // namespace
