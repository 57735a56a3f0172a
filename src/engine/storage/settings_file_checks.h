// What a settings file is checked for before it is trusted, and how every connection to one is
// guarded: the file may be anyone's, made to stall, mislead or run code of its own.
#pragma once

#include <string>

struct sqlite3;

namespace settings_file_checks {

// What every connection of ours is opened with: nothing in the file runs code of its own (no
// trigger fires, no view is expanded, no function of the schema is trusted) and no statement
// runs longer than its budget.
void Guard(sqlite3* db);
// Called before each statement of ours.
void Refill(sqlite3* db);
// Damage, for the file: it is not a database, it is broken, or a statement on it ran past its
// budget.
bool IsCorruption(int rc);
// The header fields SQLite trusts before anything is checked. A schema format other than 1 to 4
// makes every statement fail without the file counting as damaged, so every run would start
// afresh and save nothing. Empty when the header is sound (or the file missing).
std::string HeaderProblem(const std::string& path);
// Each object the schema may hold: the settings table and the index of its key. A trigger, a
// view or any other table is not ours, and a file holding one is treated as damaged. Empty when
// there is none; `rc` is SQLITE_DONE when the schema could be read.
std::string ForeignObject(sqlite3* db, int& rc);
// SQLite's messages can repeat what the file holds (a damaged schema's names, raw bytes and all).
std::string Describe(sqlite3* db, int rc);

}  // namespace settings_file_checks
