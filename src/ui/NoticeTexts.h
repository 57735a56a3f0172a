// Every word the game says about the player's saved data and about a newer build, in one place:
// the start menu's notice line, its offer of the new build, and the data-settings panel's line.
#pragma once

#include <string>

#include "platform/notices.h"

namespace notice_texts {

inline constexpr const char* kNewBuildReady = "A new version is ready";
inline constexpr const char* kNewBuildButton = "RESTART";

// The start menu's line: what went wrong with the saved data, and a device that keeps no
// progress; empty when there is nothing to tell.
std::string StartMenuLine(const DataMishaps& mishaps, ProgressKeeping keeping);

// The data-settings panel's line on whether the browser keeps the progress; empty on the desktop,
// whose progress is on its disk.
std::string KeepingLine(ProgressKeeping keeping);

}  // namespace notice_texts
