/*
 * Checks that a run can be repeated from its seed and its input, using the log as the witness.
 * RunOnce plays a short scripted run with Noisy in the scene, whose random draws and pointer
 * readings go into a log file, and returns that file's text. Two runs on one seed must match byte
 * for byte, and another seed must differ. A further test draws from Random directly and checks the
 * bounds of each kind of draw.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/scripted_input.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/text.h"

namespace {

// Logs random draws and the pointer each frame, like a game would.
struct Noisy : Behaviour {
    void OnFrame() override {
        Log::Info("draw " + FloatToText(Random::Range(0.0f, 10.0f)) + " " + std::to_string(Random::Range(0, 100)) +
                  " x " + FloatToText(Input::PointerPosition().x));
    }
    // Logged at debug level on purpose: the test later looks for a debug line in the file,
    // although stderr is set to show errors only.
    void OnPhysicsStep() override { Log::Debug("step " + FloatToText(Random::OnUnitSphere().x)); }
};

std::string RunOnce(uint64_t seed, const std::string& path) {
    // The level is shared by the whole process, so it is put back at the end for the tests that
    // follow.
    LogLevel shown = Log::StderrLevel();
    Log::SetStderrLevel(LogLevel::Error);
    EXPECT_TRUE(Log::OpenFile(path));
    {
        // The inner block destroys the engine before the file is closed, so whatever is logged
        // while it shuts down still has a file to go to.
        Engine engine(EngineSettings{seed});
        ScriptedInput script;
        std::string error;
        EXPECT_TRUE(script.LoadText("3 down 100 100\n10 move 200 100\n20 up\n", "d", error));
        engine.AddInputSource(&script);
        SceneObject::Create("Noisy")->AddComponent<Noisy>();
        engine.RunFrames(40);
    }
    Log::CloseFile();
    Log::SetStderrLevel(shown);
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    std::remove(path.c_str());
    return s.str();
}

TEST(Determinism, TheSameSeedAndInputGiveTheSameLogByteForByte) {
    std::string dir = ::testing::TempDir();
    std::string a = RunOnce(7, dir + "/convoy_det_a.jsonl");
    std::string b = RunOnce(7, dir + "/convoy_det_b.jsonl");
    std::string c = RunOnce(8, dir + "/convoy_det_c.jsonl");
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a.find("\"level\":\"debug\""), std::string::npos) << "the file holds every level";

    // Each line is one JSON object with the game time, the frame, the level and the text.
    std::istringstream lines(a);
    std::string first;
    std::getline(lines, first);
    auto line = nlohmann::json::parse(first);
    EXPECT_TRUE(line.contains("time") && line["time"].is_number());
    EXPECT_TRUE(line.contains("frame") && line["frame"].is_number_integer());
    EXPECT_TRUE(line.contains("level") && line["level"].is_string());
    EXPECT_TRUE(line.contains("text") && line["text"].is_string());
}

TEST(Random, DrawsStayInTheirIntervals) {
    // A fixed seed makes the 20000 draws the same on each run, so a failure can be repeated.
    Random::Seed(3);
    bool sawLow = false;
    for (int i = 0; i < 20000; ++i) {
        float f = Random::Range(1.0f, 1.5f);
        ASSERT_GE(f, 1.0f);
        ASSERT_LE(f, 1.5f);
        int n = Random::Range(3, 8);
        ASSERT_GE(n, 3);
        ASSERT_LT(n, 8) << "the integer range excludes its upper bound";
        // With only five possible values, 3 to 7, so many draws must hit the lower bound if it is
        // included.
        sawLow |= n == 3;
        float len = glm::length(Random::OnUnitSphere());
        ASSERT_NEAR(len, 1.0f, 1e-4f);
        ASSERT_LE(glm::length(Random::InsideUnitSphere()), 1.0f + 1e-6f);
        ASSERT_NEAR(glm::length(Random::RotationUniform()), 1.0f, 1e-4f);
    }
    EXPECT_TRUE(sawLow);
    // Equal bounds give that bound back. For integers this is a special case, since a range
    // without its upper end would be empty here.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(2.0f, 2.0f), 2.0f);
}

}  // namespace
