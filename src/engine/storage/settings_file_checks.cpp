#include "engine/storage/settings_file_checks.h"

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/text.h"

namespace {
// A statement of ours on a file of ours takes a few thousand of SQLite's steps. One that goes on
// past this many is the file doing work of its own (an endless recursive query in a view or a
// check), and is stopped: a count of steps, not a time, so it ends alike on every machine.
constexpr int kStepsPerCheck = 1000;
constexpr int kMaxChecks = 20000;

// The steps left to the statement under way. Statements of ours never run side by side (the
// stored settings are used under one lock), and each starts with a full allowance.
std::atomic<int> gChecksLeft{kMaxChecks};

int CheckBudget(void*) { return gChecksLeft.fetch_sub(1) <= 0 ? 1 : 0; }
}  // namespace

void settings_file_checks::Guard(sqlite3* db) {
    if (!db) return;
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_progress_handler(db, kStepsPerCheck, CheckBudget, nullptr);
}

void settings_file_checks::Refill(sqlite3*) { gChecksLeft = kMaxChecks; }

bool settings_file_checks::IsCorruption(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_INTERRUPT;
}

std::string settings_file_checks::HeaderProblem(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};   // missing: a fresh file; unreadable: SQLite says why
    struct stat st;
    std::string problem;
    unsigned char header[100];
    if (::fstat(fd, &st) != 0) {
        problem.clear();
    } else if (!S_ISREG(st.st_mode)) {
        problem = "it is a device, pipe or socket, not an ordinary file";
    } else if (st.st_size >= 100 && ::pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) &&
               std::memcmp(header, "SQLite format 3", 16) == 0) {
        unsigned long format = (unsigned long)header[44] << 24 | (unsigned long)header[45] << 16 |
                               (unsigned long)header[46] << 8 | header[47];
        unsigned long encoding = (unsigned long)header[56] << 24 | (unsigned long)header[57] << 16 |
                                 (unsigned long)header[58] << 8 | header[59];
        if (format < 1 || format > 4) {
            problem = "its header names schema format " + std::to_string(format) + ", which no SQLite writes";
        } else if (encoding > 3) {
            problem = "its header names text encoding " + std::to_string(encoding) + ", which no SQLite writes";
        } else if (header[20] > 64) {
            problem = "its header reserves " + std::to_string(header[20]) + " bytes a page";
        }
    }
    ::close(fd);
    return problem;
}

std::string settings_file_checks::ForeignObject(sqlite3* db, int& rc) {
    sqlite3_stmt* all = nullptr;
    Refill(db);
    rc = sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_schema", -1, &all, nullptr);
    if (rc != SQLITE_OK) return {};
    std::string foreign;
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
        auto text = [&](int column) {
            const unsigned char* t = sqlite3_column_text(all, column);
            return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
        };
        std::string type = text(0), name = text(1);
        if ((type == "table" && name == "settings") || (type == "index" && name == "sqlite_autoindex_settings_1")) continue;
        foreign = "it holds a " + EscapeForLine(type, 20) + " " + QuoteForLine(name, 40) + " that is not ours";
        break;
    }
    sqlite3_finalize(all);
    if (rc == SQLITE_ROW) rc = SQLITE_DONE;
    return foreign;
}

std::string settings_file_checks::Describe(sqlite3* db, int rc) {
    const char* message = db ? sqlite3_errmsg(db) : nullptr;
    if (message && *message && std::string(message) != "not an error") return EscapeForLine(message, 200);
    return sqlite3_errstr(rc);
}
