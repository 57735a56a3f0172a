// Engine-side view of the stored settings: every entry (for the data command), where the file
// is, and a size cap that lets tests meet a full disk.
#pragma once

#include <map>
#include <string>

#include "engine/storage/settings_database.h"

namespace stored_settings {
// Opens the database when needed.
std::map<std::string, StoredValue> AllValues();
std::string DatabasePath();
// False while the settings live in memory only.
bool OnDisk();
// Every change so far is on disk (see SettingsDatabase::Keeps).
bool Keeps();
// True once after the file was found damaged and put aside, so that the player is told once.
bool TakeDamage();
void LimitPages(int pages);
// StoredSettings::Save for the engine's own moments: the window hidden, the run's end.
void Sync();
}  // namespace stored_settings
