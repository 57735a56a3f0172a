/*
 * Routes the game's typed reads and writes, and the engine's own queries, to one SettingsDatabase
 * shared by the whole process. Calls that touch the database hold the holder's mutex until they
 * return, and most reach it through a helper that opens the file on first use and swaps it when
 * the data folder changes. Saving and reopening look at the held pointer directly, so neither
 * opens a file.
 */
#include "platform/stored_settings.h"

#include <memory>
#include <mutex>

#include "engine/storage/stored_settings_access.h"
#include "platform/files.h"

namespace {
// The settings live for the process, not for an engine: the game's class-wide helpers reach
// them at any time. The file opens on first use, in whatever folder is the data folder then.
struct Holder {
    // Guards both fields below and the database's own state. It is not recursive: code holding it
    // must not call another function here that locks.
    std::mutex mutex;
    std::unique_ptr<SettingsDatabase> database;
    unsigned long long folderGeneration = 0;
};

Holder& TheHolder() {
    static Holder holder;
    return holder;
}

// The caller must hold the mutex, and the reference is good only while it does, since a later call
// may replace the database. If the file was opened at generation 3 and the folder is now at 4, the
// next call closes the old one and opens the new.
SettingsDatabase& Database(Holder& h) {
    unsigned long long generation = DataFolder::Generation();
    if (!h.database || h.folderGeneration != generation) {
        // Closed before its successor is built, so two connections never overlap; if construction
        // throws, the empty pointer makes the next call try again.
        h.database.reset();
        h.database = std::make_unique<SettingsDatabase>(DataFolder::File(SettingsDatabase::kFileName),
                                                        DataFolder::ReadOnly() ? SettingsDatabase::Access::ReadOnly
                                                                               : SettingsDatabase::Access::ReadWrite);
        h.folderGeneration = generation;
    }
    return *h.database;
}

// T must be exactly one of StoredValue's kinds, and nothing is converted: after SetInt("volume",
// 5), GetFloat("volume", 1.0f) gives 1.0. The value is copied out under the lock, because the
// pointer leads into the database's memory.
template <class T> T Read(const std::string& key, const T& fallback) {
    auto& h = TheHolder();
    std::lock_guard<std::mutex> lock(h.mutex);
    const StoredValue* value = Database(h).Find(key);
    if (!value) return fallback;
    if (auto* typed = std::get_if<T>(value)) return *typed;
    return fallback;   // stored as another kind: as good as missing for this kind
}

void Write(const std::string& key, StoredValue value) {
    auto& h = TheHolder();
    std::lock_guard<std::mutex> lock(h.mutex);
    Database(h).Set(key, std::move(value));
}
}  // namespace

int32_t StoredSettings::GetInt(const std::string& key, int32_t d) { return Read(key, d); }
void StoredSettings::SetInt(const std::string& key, int32_t value) { Write(key, value); }
float StoredSettings::GetFloat(const std::string& key, float d) { return Read(key, d); }
void StoredSettings::SetFloat(const std::string& key, float value) { Write(key, value); }
std::string StoredSettings::GetString(const std::string& key, const std::string& d) { return Read(key, d); }
void StoredSettings::SetString(const std::string& key, const std::string& value) { Write(key, value); }

// True for a value of whatever kind, so a typed read of the same key can still give its fallback.
bool StoredSettings::HasKey(const std::string& key) {
    auto& h = TheHolder();
    std::lock_guard<std::mutex> lock(h.mutex);
    return Database(h).Find(key) != nullptr;
}

void StoredSettings::DeleteKey(const std::string& key) {
    auto& h = TheHolder();
    std::lock_guard<std::mutex> lock(h.mutex);
    Database(h).Erase(key);
}

void StoredSettings::DeleteAll() {
    auto& h = TheHolder();
    std::lock_guard<std::mutex> lock(h.mutex);
    Database(h).Clear();
}

// The lock is released when this returns, not held for the batch's life, so changes from other
// threads meanwhile join the same transaction.
StoredSettings::Batch::Batch() {
    auto& h = TheHolder();
    std::lock_guard<std::mutex> lock(h.mutex);
    Database(h).BeginBatch();
}

StoredSettings::Batch::~Batch() {
    auto& h = TheHolder();
    std::lock_guard<std::mutex> lock(h.mutex);
    // A database opened since (another data folder) has no batch open and ignores the end.
    Database(h).EndBatch();
}

void StoredSettings::Save() { stored_settings::Sync(); }

void stored_settings::Sync() {
    auto& h = TheHolder();
    std::lock_guard<std::mutex> lock(h.mutex);
    // Nothing open, nothing to bring to the disk: a save never opens the file.
    if (h.database) h.database->Sync();
}

// The next call that needs the database opens it afresh, even with the folder unchanged; an open
// batch ends with the old object.
void StoredSettings::Reopen() {
    auto& h = TheHolder();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.database.reset();
}

std::map<std::string, StoredValue> stored_settings::AllValues() {
    auto& h = TheHolder();
    std::lock_guard<std::mutex> lock(h.mutex);
    return Database(h).Values();
}

// Needs no lock: it asks the data folder and leaves the open database alone.
std::string stored_settings::DatabasePath() { return DataFolder::File(SettingsDatabase::kFileName); }

bool stored_settings::OnDisk() {
    auto& h = TheHolder();
    std::lock_guard<std::mutex> lock(h.mutex);
    return Database(h).OnDisk();
}

bool stored_settings::Keeps() {
    auto& h = TheHolder();
    std::lock_guard<std::mutex> lock(h.mutex);
    return Database(h).Keeps();
}

bool stored_settings::TakeDamage() {
    auto& h = TheHolder();
    std::lock_guard<std::mutex> lock(h.mutex);
    return Database(h).TakeDamage();
}

void stored_settings::LimitPages(int pages) {
    auto& h = TheHolder();
    std::lock_guard<std::mutex> lock(h.mutex);
    Database(h).LimitPages(pages);
}
