// Stored settings against raw SQLite with the same durability (WAL, synchronous NORMAL, one upsert
// per set, busy timeout): 10,000 sets and 10,000 gets each. A set waits for no sync of the disk,
// so our layer must add next to nothing around SQLite's own work. Batches alternate between the
// two so that a change in the disk's pace over the run weighs on both alike.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/files.h"
#include "platform/stored_settings.h"

namespace {
using Clock = std::chrono::steady_clock;

constexpr int kOperations = 10000;
constexpr int kBatches = 100;
constexpr int kPerBatch = kOperations / kBatches;
constexpr int kKeys = 100;

std::vector<std::string> Keys() {
    std::vector<std::string> keys;
    for (int i = 0; i < kKeys; ++i) keys.push_back("Setting" + std::to_string(i));
    return keys;
}

class RawDatabase {
public:
    explicit RawDatabase(const std::string& path) {
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_busy_timeout(db_, 5000);
        sqlite3_exec(db_,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value);",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db_,
                           "INSERT INTO settings (key, value) VALUES (?1, ?2) "
                           "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                           -1, &upsert_, nullptr);
        sqlite3_prepare_v2(db_, "SELECT value FROM settings WHERE key = ?1", -1, &select_, nullptr);
    }
    ~RawDatabase() {
        sqlite3_finalize(upsert_);
        sqlite3_finalize(select_);
        sqlite3_close_v2(db_);
    }
    bool Set(const std::string& key, int value) {
        sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(upsert_, 2, value);
        bool ok = sqlite3_step(upsert_) == SQLITE_DONE;
        sqlite3_reset(upsert_);
        return ok;
    }
    int Get(const std::string& key, int fallback) {
        sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        int value = sqlite3_step(select_) == SQLITE_ROW ? sqlite3_column_int(select_, 0) : fallback;
        sqlite3_reset(select_);
        return value;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
};

struct Timing {
    double setSeconds = 0;
    double getSeconds = 0;
    long long checksum = 0;
    std::vector<double> setProcessorUs;  // per batch: processor time of one set, waits for the disk left out
};

// The thread's own processor time, kernel work included: waiting for the disk counts for
// neither side, so what is left of a set is the work of the layer and of SQLite.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <class SetFn, class GetFn> void RunBatch(int batch, const std::vector<std::string>& keys, Timing& t, SetFn set, GetFn get) {
    auto start = Clock::now();
    double processor = ThreadSeconds();
    for (int i = 0; i < kPerBatch; ++i) {
        int n = batch * kPerBatch + i;
        set(keys[n % kKeys], n);
    }
    t.setProcessorUs.push_back((ThreadSeconds() - processor) * 1e6 / kPerBatch);
    auto middle = Clock::now();
    for (int i = 0; i < kPerBatch; ++i) t.checksum += get(keys[i % kKeys], -1);
    auto end = Clock::now();
    t.setSeconds += std::chrono::duration<double>(middle - start).count();
    t.getSeconds += std::chrono::duration<double>(end - middle).count();
}

void Print(const char* name, const Timing& t) {
    std::printf("%-16s %d sets %8.1f us each   %d gets %8.3f us each   total %.3f s\n", name, kOperations,
                t.setSeconds * 1e6 / kOperations, kOperations, t.getSeconds * 1e6 / kOperations,
                t.setSeconds + t.getSeconds);
}
// Both stores in `folder`, the same sets and gets in alternating batches.
bool Measure(const std::string& folder, Timing& layer, Timing& direct) {
    std::string pattern = folder + "/convoy-bench-XXXXXX";
    if (!::mkdtemp(pattern.data())) return false;
    std::string ours = pattern + "/ours";
    std::string raw = pattern + "/raw";
    Files::CreateFolders(ours);
    Files::CreateFolders(raw);
    DataFolder::SetPath(ours);
    StoredSettings::Reopen();
    auto keys = Keys();
    {
        RawDatabase database(Files::Join(raw, "settings.db"));
        // Both files exist and hold every key before timing starts.
        for (const auto& key : keys) {
            StoredSettings::SetInt(key, 0);
            database.Set(key, 0);
        }
        for (int batch = 0; batch < kBatches; ++batch) {
            auto runRaw = [&] {
                RunBatch(batch, keys, direct, [&](const std::string& k, int v) { database.Set(k, v); },
                         [&](const std::string& k, int d) { return database.Get(k, d); });
            };
            auto runOurs = [&] {
                RunBatch(batch, keys, layer, [](const std::string& k, int v) { StoredSettings::SetInt(k, v); },
                         [](const std::string& k, int d) { return StoredSettings::GetInt(k, d); });
            };
            if (batch % 2 == 0) {
                runRaw();
                runOurs();
            } else {
                runOurs();
                runRaw();
            }
        }
    }
    StoredSettings::Reopen();
    DataFolder::SetPath("");
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    return true;
}

}  // namespace

int main() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string disk = tmp && *tmp ? tmp : "/tmp";
    Timing layer, direct;
    if (!Measure(disk, layer, direct)) {
        std::fprintf(stderr, "bench_stored_settings: cannot make a temporary folder in %s\n", disk.c_str());
        return 1;
    }
    Print("raw sqlite", direct);
    Print("stored settings", layer);
    if (layer.checksum != direct.checksum) {
        std::fprintf(stderr, "bench_stored_settings: the two stores read back different values\n");
        return 1;
    }
    double ratio = (layer.setSeconds + layer.getSeconds) / (direct.setSeconds + direct.getSeconds);

    // The disk's sync takes a hundred times what our layer does and varies more than that from
    // set to set, so the layer's own cost is measured where a sync costs nothing: the same
    // stores, same settings and same statements in a folder held in memory.
    const std::string memory = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : disk;
    Timing layerInMemory, directInMemory;
    if (!Measure(memory, layerInMemory, directInMemory)) {
        std::fprintf(stderr, "bench_stored_settings: cannot make a temporary folder in %s\n", memory.c_str());
        return 1;
    }
    // What our layer adds to a set, batch by batch against the raw batch beside it.
    std::vector<double> overhead;
    for (size_t i = 0; i < layerInMemory.setProcessorUs.size(); ++i) {
        overhead.push_back(layerInMemory.setProcessorUs[i] - directInMemory.setProcessorUs[i]);
    }
    std::printf("in %s, processor time per set: raw sqlite %.2f us, stored settings %.2f us (medians of %d batches)\n",
                memory.c_str(), Median(directInMemory.setProcessorUs), Median(layerInMemory.setProcessorUs), kBatches);
    std::printf("RATIO stored_settings %.3f goal <= 1.1\n", ratio);
    std::printf("RATIO stored_settings_overhead_us %.2f goal <= 1\n", Median(overhead));
    return 0;
}
