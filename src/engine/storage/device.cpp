/*
 * Gives the device a lasting identifier and tells what the program is, where it runs and how many
 * processors it may use. The identifier is kept in memory under a lock and in a data folder file;
 * a valid file wins, otherwise a fresh id is drawn and stored. The other answers touch no shared
 * state.
 */
#include "platform/device.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <random>

#include <sched.h>

#include "platform/files.h"
#include "platform/log.h"

namespace {
constexpr const char* kDeviceIdFile = "device_id";
constexpr size_t kIdLength = 32;

// Uppercase digits are refused, and a trailing line break must be stripped before the call, as it
// would make 33 characters.
bool IsDeviceId(const std::string& text) {
    if (text.size() != kIdLength) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Not the engine's seeded source: that one repeats with the seed, and two devices run with the
// same seed must still tell themselves apart. Drawing from it would also shift the game's draws.
std::string NewDeviceId() {
    std::random_device entropy;
    std::seed_seq seed{entropy(), entropy(), entropy(), entropy(), entropy(), entropy(), entropy(), entropy()};
    std::mt19937_64 source(seed);
    static const char kDigits[] = "0123456789abcdef";
    std::string id;
    // The low four bits pick one digit, so 11 gives 'b', and 32 digits carry 128 bits.
    for (size_t i = 0; i < kIdLength; ++i) id += kDigits[source() & 15];
    return id;
}

struct DeviceState {
    std::mutex mutex;
    std::string id;
    unsigned long long generation = 0;
};

DeviceState& State() {
    static DeviceState state;
    return state;
}
}  // namespace

const char* RuntimePlatformName(RuntimePlatform platform) {
    switch (platform) {
        case RuntimePlatform::Linux: return "Linux";
        case RuntimePlatform::Android: return "Android";
        case RuntimePlatform::IPhone: return "IPhone";
        case RuntimePlatform::Web: return "Web";
    }
    return "?";
}

std::string Device::UniqueIdentifier() {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A changed generation may mean another folder with an id of its own, so the cached one no
    // longer counts and the file is read again.
    if (!s.id.empty() && s.generation == DataFolder::Generation()) return s.id;
    s.generation = DataFolder::Generation();
    std::string path = DataFolder::File(kDeviceIdFile);
    std::string text;
    std::string unread;   // why what is there is no id, said with what comes of the new one
    // Files::Exists follows links, so a link to nothing looks missing; the second test sends it to
    // the read, whose failure is then reported.
    if (Files::Exists(path) || std::filesystem::is_symlink(path)) {
        std::string error;
        if (DataFolder::Read(kDeviceIdFile, text, &error)) {
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
            if (IsDeviceId(text)) {
                s.id = text;
                return s.id;
            }
            unread = "'" + path + "' holds no device id";
        } else {
            unread = error;
        }
    }
    s.id = NewDeviceId();
    std::string error;
    // When the write fails s.id stays set, so later calls give the same id until the data folder's
    // generation changes.
    if (!Files::WriteAtomic(path, s.id + "\n", &error)) {
        Log::Error("Device id: " + (unread.empty() ? error : unread + ", and it cannot be replaced") +
                   "; the id holds for this run only");
    } else if (!unread.empty()) {
        Log::Error("Device id: " + unread + "; a new one replaces it");
    }
    return s.id;
}

int Device::ProcessorsAllowed() {
#ifdef __EMSCRIPTEN__
    return 1;
#else
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the processors this process may be scheduled on: pinned to 2 of 8, it gives 2.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return 1;
#endif
}

std::string AppInfo::Identifier() { return "game.convoy"; }
std::string AppInfo::Version() { return CONVOY_VERSION; }
RuntimePlatform AppInfo::Platform() {
#ifdef __EMSCRIPTEN__
    return RuntimePlatform::Web;
#else
    return RuntimePlatform::Linux;
#endif
}
std::string AppInfo::PlatformName() { return RuntimePlatformName(Platform()); }
