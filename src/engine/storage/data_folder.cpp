// DataFolder: where the game's own data lives, made when first asked for and tidied of what an
// interrupted write left there.
#include "platform/files.h"

#include <cstdlib>
#include <mutex>

#include "engine/storage/whole_file_writes.h"
#include "platform/log.h"

namespace {
struct DataFolderState {
    std::mutex mutex;
    std::string chosen;          // set by SetPath; empty: from the environment
    std::string resolved;        // last path handed out
    bool created = false;
    bool readOnly = false;
    unsigned long long generation = 1;
};

DataFolderState& State() {
    static DataFolderState state;
    return state;
}

// Empty when the environment names no folder: the caller refuses to run rather than guess one.
std::string FromEnvironment() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return Files::Join(xdg, "convoy");
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return Files::Join(Files::Join(home, ".local/share"), "convoy");
    return "";
}
}  // namespace

std::string DataFolder::Path() {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.resolved.empty()) s.resolved = s.chosen.empty() ? FromEnvironment() : s.chosen;
    if (!s.created && !s.readOnly) {
        std::string error;
        if (Files::CreateFolders(s.resolved, &error)) {
            s.created = true;
            int removed = whole_file_writes::RemoveAbandonedTemporaries(s.resolved);
            if (removed > 0) {
                Log::Info("Data folder: removed " + std::to_string(removed) + " temporary file" + (removed > 1 ? "s" : "") +
                          " left by an interrupted write in '" + s.resolved + "'");
            }
        } else {
            Log::Error("Data folder: " + error);
            s.created = true;   // one line per folder, not one per access
        }
    }
    return s.resolved;
}

bool DataFolder::Named() {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return !s.chosen.empty() || !FromEnvironment().empty();
}

void DataFolder::SetPath(const std::string& folder) {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.chosen = folder;
    s.resolved.clear();
    s.created = false;
    ++s.generation;
}

std::string DataFolder::File(const std::string& name) { return Files::Join(Path(), name); }

size_t DataFolder::MaxBytes(const std::string& name) {
    static const std::pair<const char*, size_t> kinds[] = {
        {"settings.db", size_t{64} << 20},          {"settings.db-wal", size_t{64} << 20},
        {"data.dt", size_t{16} << 20},              {"services.json", size_t{1} << 20},
        {"services_consent.json", size_t{64} << 10}, {"device_id", size_t{4} << 10},
    };
    for (const auto& [kind, bytes] : kinds) {
        if (name == kind) return bytes;
    }
    return ReadLimit{}.maxBytes;
}

bool DataFolder::Read(const std::string& name, std::string& contents, std::string* error) {
    return Files::ReadAll(File(name), contents, error, {MaxBytes(name)});
}

void DataFolder::SetReadOnly(bool readOnly) {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.readOnly == readOnly) return;
    s.readOnly = readOnly;
    s.created = false;
    ++s.generation;   // what was opened the other way is opened again
}

bool DataFolder::ReadOnly() {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.readOnly;
}

unsigned long long DataFolder::Generation() {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.generation;
}
