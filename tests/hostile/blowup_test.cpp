// Inputs built to make a reader take far more memory than the input's size: each is refused or
// read within a fixed multiple of its size, and said in one line when refused.
#include <gtest/gtest.h>

#include "allocation_meter.h"
#include "engine/scripted_input.h"
#include "hostile_files.h"
#include "platform/binary_format.h"
#include "targets.h"

namespace {
using namespace binary_format;

// Reads the bytes as the local data file is read, metering it.
MapResult Metered(const std::string& bytes, size_t& peak) {
    AllocationMeter meter;
    MapResult read = ReadStringMap(bytes);
    peak = meter.PeakBytes();
    return read;
}

TEST(LocalDataBlowUp, OneStringReferencedTwentyThousandTimesIsRefusedWithinItsBudget) {
    std::string bytes = hostile_files::SharedStringData(100000, 20000);
    ASSERT_GT(bytes.size(), 200000u);
    ASSERT_LT(bytes.size(), 210000u);
    size_t peak = 0;
    MapResult read = Metered(bytes, peak);
    EXPECT_FALSE(read.ok) << "twenty thousand copies of 100 KB would be 2 GB";
    EXPECT_NE(read.error.find("the graph would take more than"), std::string::npos) << read.error;
    EXPECT_LE(peak, HostileMemoryBound(bytes.size())) << "peak " << peak << " for " << bytes.size() << " bytes";
    EXPECT_EQ(hostile::ReadLocalData(bytes), "");
}

TEST(LocalDataBlowUp, ObjectsOfAClassWithALongMemberNameShareItsType) {
    std::string bytes = hostile_files::LongMemberNameData(100000, 20000);
    size_t peak = 0;
    MapResult read = Metered(bytes, peak);
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.map.size(), 1u);
    const Node& array = *read.map[0].second.node;
    ASSERT_EQ(array.values.size(), 20000u);
    EXPECT_EQ(array.values.front().node->type, array.values.back().node->type) << "one type for the class";
    EXPECT_EQ(array.values.back().node->MemberNames().front().size(), 100000u);
    EXPECT_LE(peak, HostileMemoryBound(bytes.size())) << "peak " << peak << " for " << bytes.size() << " bytes";
}

TEST(LocalDataBlowUp, AMillionNullsInFiveBytesAreRefusedBeforeTheyAreMade) {
    std::string bytes = hostile_files::NullRunData(1000000);
    size_t peak = 0;
    MapResult read = Metered(bytes, peak);
    EXPECT_FALSE(read.ok);
    EXPECT_NE(read.error.find("the graph would take more than"), std::string::npos) << read.error;
    EXPECT_LE(peak, HostileMemoryBound(bytes.size()));
}

// What the budget must never refuse: a large file of the game's own shape.
TEST(LocalDataBlowUp, EightyThousandKeysReadWriteAndReadBackWithinTheBudget) {
    std::string bytes = hostile_files::ManyKeysData(80000);
    size_t peak = 0;
    MapResult read = Metered(bytes, peak);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.map.size(), 80000u);
    EXPECT_LE(peak, HostileMemoryBound(bytes.size())) << "peak " << peak << " for " << bytes.size() << " bytes";
    EXPECT_EQ(hostile::ReadLocalData(bytes), "");
}

TEST(JsonBlowUp, ThreeHundredThousandNestedArraysAreOneLineAndNoDeepCopy) {
    std::string text = hostile_files::DeeplyNestedSettings(300000);
    std::string problem;
    size_t peak = 0;
    {
        AllocationMeter meter;
        problem = hostile::ReadJson(text);
        peak = meter.PeakBytes();
    }
    EXPECT_EQ(problem, "");
    EXPECT_LE(peak, 64 * 1024u) << "refused after sixteen levels, not after building three hundred thousand";
}

// A script as long as a file may be is millions of short lines: what is kept of it beyond its
// text must be a few bytes a line, while loading and after.
TEST(InputScriptBlowUp, AMillionShortLinesAreHeldInAFewBytesALineBeyondTheirText) {
    std::string text;
    for (int frame = 1; frame <= 1000000; ++frame) {
        text += std::to_string(frame) + (frame % 3 == 0 ? " click 1 2\n" : frame % 3 == 1 ? " move 3 4\n" : " time 0.02\n");
    }
    const size_t lines = 1000000, textBytes = text.size();
    ScriptedInput script;
    std::string error;
    size_t peak = 0;
    {
        AllocationMeter meter;
        ASSERT_TRUE(script.LoadText(std::move(text), "long.txt", error)) << error;
        peak = meter.PeakBytes();
    }
    EXPECT_LE(peak, 16 * lines + (1u << 20)) << "peak " << peak << " beyond " << textBytes << " bytes of text";
    // Read back as it was written, click releases and frame times included.
    std::vector<InputEvent> out;
    script.Poll(999999, out);
    script.Poll(1000000, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].type, InputEvent::Type::PointerDown);
    EXPECT_EQ(out[1].type, InputEvent::Type::PointerUp) << "a click lets go the frame after, before that frame's own lines";
    EXPECT_EQ(out[1].position.x, 1.0f);
    EXPECT_EQ(out[2].type, InputEvent::Type::PointerMove);
    EXPECT_EQ(script.FrameTime(999998), std::optional<double>(0.02f));
    EXPECT_EQ(script.LastFrame(), 1000000);
}

}  // namespace
