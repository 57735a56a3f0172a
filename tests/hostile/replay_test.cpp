// Every input kept under tests/fixtures/hostile/READER/ (found by fuzz/run, or written by hand
// for a fault once reported) goes through the same entry point as its fuzz target: each
// reader's promises must hold, in memory bounded by the input's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "allocation_meter.h"
#include "platform/files.h"
#include "targets.h"

namespace {
namespace fs = std::filesystem;

// The level reader also builds and runs what it loaded: the largest level the loader's caps
// allow (2000 units, a thousand road parts and diamonds, 500 obstacles, 200 trees a side) takes
// some tens of megabytes, whatever the file's size.
constexpr size_t kLargestLevelBytes = 96u * 1024 * 1024;

size_t Bound(const hostile::Reader& reader, size_t inputBytes) {
    return HostileMemoryBound(inputBytes) + (std::string_view(reader.name) == "level" ? kLargestLevelBytes : 0);
}

struct Kept {
    const hostile::Reader* reader;
    std::string file;
};

std::vector<Kept> KeptInputs() {
    std::vector<Kept> kept;
    const fs::path root = fs::path(CONVOY_TESTS_DIR) / "fixtures" / "hostile";
    for (const hostile::Reader& reader : hostile::Readers()) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(root / reader.name, ec)) {
            if (entry.is_regular_file()) kept.push_back({&reader, entry.path().string()});
        }
    }
    std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.file < b.file; });
    return kept;
}

TEST(HostileInputs, EveryKeptInputHoldsItsReadersPromisesInBoundedMemory) {
    std::vector<Kept> kept = KeptInputs();
    ASSERT_FALSE(kept.empty()) << "no kept inputs under " << CONVOY_TESTS_DIR << "/fixtures/hostile";
    for (const Kept& k : kept) {
        std::string bytes;
        ASSERT_TRUE(Files::ReadAll(k.file, bytes)) << k.file;
        std::string problem;
        size_t peak = 0;
        {
            AllocationMeter meter;
            problem = k.reader->read(bytes);
            peak = meter.PeakBytes();
        }
        EXPECT_EQ(problem, "") << k.reader->name << " reader, " << k.file;
        EXPECT_LE(peak, Bound(*k.reader, bytes.size())) << k.file << " (" << bytes.size() << " bytes)";
    }
}

// A folder of kept inputs that no reader takes would never be replayed.
TEST(HostileInputs, EveryFolderOfKeptInputsNamesAReader) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(CONVOY_TESTS_DIR) / "fixtures" / "hostile", ec)) {
        EXPECT_NE(hostile::FindReader(entry.path().filename().string()), nullptr) << entry.path();
    }
}

}  // namespace
