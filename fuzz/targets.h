// Every reader that a file or a script reaches, as one entry point taking the raw bytes. Each
// reads them as the game would, then checks what the reader promises: an answer or one printable
// error line, and what was read writes out and reads back the same. The libFuzzer targets and
// the replay of the kept hostile inputs in the test suite call the same entry points.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace hostile {

struct Reader {
    const char* name;   // also the folder of its kept inputs under tests/fixtures/hostile/
    // What broke a promise, or empty when all held.
    std::string (*read)(std::string_view bytes);
};

std::span<const Reader> Readers();
const Reader* FindReader(std::string_view name);

// JSON files through the one JSON reader, and the level groups read from the same text.
std::string ReadJson(std::string_view bytes);
// A level file through the level loader and the level check.
std::string ReadLevel(std::string_view bytes);
// data.dt: the graph, the map on top of it, and a write and a second read that must agree.
std::string ReadLocalData(std::string_view bytes);
// An --input script.
std::string ReadInputScript(std::string_view bytes);
// settings.db as it lies in the data folder: opened, read, written, opened again.
std::string OpenSettingsDatabase(std::string_view bytes);
// A recorded run (--replay): its header, and its events as an input script.
std::string ReadReplayFile(std::string_view bytes);
// level_groups.json, and the level chooser asked for levels across and beyond its groups.
std::string ChooseFromLevelGroups(std::string_view bytes);

}  // namespace hostile
