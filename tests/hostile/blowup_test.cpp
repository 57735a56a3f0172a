// Inputs built to make a reader take far more memory than the input's size: each is refused or
// read within a fixed multiple of its size, and said in one line when refused.
#include <gtest/gtest.h>

#include "allocation_meter.h"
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

}  // namespace
