// Consent as the program keeps it across processes: a run that ends before the player's answer
// has sent nothing and left nothing waiting on the disk (so a kill at any moment before the
// answer leaves no more), and the run that gets the answer sends its own events only.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "convoy_program.h"
#include "platform/files.h"
#include "storage/temp_data_folder.h"

namespace {

std::vector<nlohmann::json> AnalyticsRecords(const std::string& folder) {
    std::vector<nlohmann::json> out;
    std::ifstream in(Files::Join(folder, "analytics.jsonl"));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) out.push_back(nlohmann::json::parse(line, nullptr, false));
    }
    return out;
}

TEST(ConsentProgram, ARunEndedBeforeTheAnswerLeavesNothingAndTheAnswerSendsOnlyItsOwnRun) {
    if (!Files::Exists(ConvoyProgram())) GTEST_SKIP() << "the convoy program is not built";
    TempDataFolder scratch;
    const std::string data = scratch.File("data");
    // Nobody answers: ten seconds at the start menu with the consent form up.
    ProgramOutcome unanswered = RunConvoy(scratch.Path(), "--headless --seconds 10 --data-dir '" + data + "'");
    ASSERT_EQ(unanswered.code, 0) << unanswered.err;
    ASSERT_TRUE(Files::Exists(Files::Join(data, "settings.db"))) << "the run did start";
    EXPECT_TRUE(AnalyticsRecords(data).empty()) << "nothing left before the answer, and nothing waits on the disk";

    // The autopilot answers as a player accepting all, then plays Level1: the records are those
    // of the same run in a folder that never saw the killed one.
    auto callsOfARun = [&](const std::string& folder) {
        ProgramOutcome run = RunConvoy(scratch.Path(), "--headless --autopilot --levels 1 --seed 1 --data-dir '" + folder + "'");
        EXPECT_EQ(run.code, 0) << run.err;
        std::vector<std::string> calls;
        for (const auto& r : AnalyticsRecords(folder)) {
            std::string call = r.value("call", "");
            if (call == "progressionEvent") call += " " + r["args"].value("status", "") + " " + r["args"].value("progression01", "");
            calls.push_back(call);
        }
        return calls;
    };
    const std::vector<std::string> afterwards = callsOfARun(data);
    ASSERT_FALSE(afterwards.empty());
    EXPECT_EQ(afterwards.front(), "setEnabledEventSubmission") << "the answer first, then what waited for it";
    EXPECT_EQ(std::count(afterwards.begin(), afterwards.end(), "progressionEvent Start 1"), 1) << "Level1's start counts";
    EXPECT_EQ(afterwards, callsOfARun(scratch.File("fresh"))) << "nothing of the unanswered run";
}

}  // namespace
