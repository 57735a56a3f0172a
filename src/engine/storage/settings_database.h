// The stored settings' database: one SQLite file in the data folder, mirrored in memory so reads
// never touch the disk and a value that could not be written stays readable for the run.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

using StoredValue = std::variant<int32_t, float, std::string>;

class SettingsDatabase {
public:
    static constexpr const char* kFileName = "settings.db";

    // Opens (or creates) the file; a corrupt file is moved aside and a fresh one made. When no
    // database can be had the settings live in memory only and every write says so.
    explicit SettingsDatabase(std::string path);
    ~SettingsDatabase();
    SettingsDatabase(const SettingsDatabase&) = delete;
    SettingsDatabase& operator=(const SettingsDatabase&) = delete;

    const StoredValue* Find(const std::string& key) const;
    void Set(const std::string& key, StoredValue value);
    void Erase(const std::string& key);
    void Clear();

    const std::map<std::string, StoredValue>& Values() const { return values_; }
    const std::string& Path() const { return path_; }
    bool OnDisk() const { return db_ != nullptr; }
    // Caps the file at this many pages, which makes writes beyond it fail as on a full disk.
    void LimitPages(int pages);

private:
    enum class OpenResult { Ok, Corrupt, Failed };
    OpenResult TryOpen(std::string& reason);
    void Close();
    bool MoveAside(std::string& aside, std::string& reason);
    // True when it wrote an error line. `damage` says how a damaged file came to be found.
    bool OpenOrRecover(const std::string& damage = "is damaged");
    bool LoadReadOnly();
    int LoadAll(sqlite3* db, std::map<std::string, StoredValue>& loaded) const;
    // A write that failed leaves memory ahead of the file; the next write brings the file level.
    bool SyncEverything(std::string& reason, bool* corrupt = nullptr);
    bool RunWrite(sqlite3_stmt* statement, std::string& reason, bool& corrupt);
    void WriteFailed(const std::string& what, const std::string& reason, bool corrupt);

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    sqlite3_stmt* clear_ = nullptr;
    std::map<std::string, StoredValue> values_;
    bool behind_ = false;   // the file misses writes that failed
    std::set<std::string> erasedWhileBehind_;
    bool clearedWhileBehind_ = false;
    std::string openFailure_;   // why there is no database, while there is none
};
