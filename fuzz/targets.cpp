/*
 * Feeds raw bytes to one reader at a time and returns a sentence saying which promise broke, or an
 * empty string when all held. A table ties each reader's name to its entry point, so a caller
 * looks a reader up and runs it without knowing what it reads. Refusing the input is a fair
 * outcome, and then just the form of the error line is judged. Input that is accepted goes
 * further: values are checked against their ranges, written out and read back, or put to use in an
 * engine. Readers that need real files share one scratch folder per process, with a subfolder
 * each.
 */
#include "targets.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

#include "content/content.h"
#include "content/level_file.h"
#include "content/level_scene.h"
#include "content/main_scene.h"
#include "engine/engine.h"
#include "engine/scripted_input.h"
#include "engine/storage/settings_database.h"
#include "flow/LevelSystem.h"
#include "levellab/level_checks.h"
#include "platform/binary_format.h"
#include "platform/files.h"
#include "platform/json_file.h"
#include "platform/log.h"
#include "platform/scenes.h"
#include "platform/random.h"
#include "platform/scene_object.h"
#include "platform/text.h"
#include "replay/replay_options.h"
#include "replay/run_recording.h"

namespace hostile {
namespace {

// Counted in bytes, and the limit itself passes: 1000 is accepted, 1001 is reported.
constexpr size_t kMaxLine = 1000;

// A line shows as one line when escaping finds nothing to escape in it.
std::string LineProblem(const std::string& what, std::string_view line) {
    if (line.empty()) return what + " is empty";
    if (line.size() > kMaxLine) return what + " is " + std::to_string(line.size()) + " bytes long";
    if (EscapeForLine(line, std::numeric_limits<size_t>::max()) != line) {
        return what + " holds what breaks or hides a line: " + EscapeForLine(line, 300);
    }
    return "";
}

// Searching backwards from position 0 can match only at the very start, so the rest of the line is
// never scanned.
std::string StartsWith(const std::string& what, const std::string& line, const std::string& start) {
    if (line.rfind(start, 0) != 0) return what + " does not start with " + QuoteForLine(start) + ": " + EscapeForLine(line, 300);
    return "";
}

// The first problem of several checks.
std::string First(std::initializer_list<std::string> problems) {
    // The caller builds the whole list first, so every check in it runs even when an earlier one
    // failed. Each must therefore cope with an empty line, and the order decides which problem is
    // reported.
    for (const std::string& p : problems) {
        if (!p.empty()) return p;
    }
    return "";
}

// Both ends count as inside. A NaN fails both comparisons and gives false, so callers that test
// for "not inside" report it too.
bool Inside(float v, float lo, float hi) { return v >= lo && v <= hi; }

// With the finish at 100, z may run from 1 to 99: 99 passes and 99.5 is reported. Standing exactly
// on the road's edge passes.
std::string CheckPlacement(const char* what, size_t index, float x, float z, const LevelDescription& level) {
    if (!Inside(x, -kLevelRoadHalfWidth, kLevelRoadHalfWidth) || !Inside(z, 1, level.finishZ - 1)) {
        return std::string(what) + " " + std::to_string(index) + " stands at (" + FloatToText(x) + ", " + FloatToText(z) +
               "), off the road or past the finish, yet the level loaded";
    }
    return "";
}

// Every bit of a value, to compare what was written with what reads back.
std::string Exactly(const binary_format::Value& v) {
    // Comparing the bytes of the number lets a NaN match itself and tells 0.0 from -0.0, neither
    // of which == would do.
    std::string bits(reinterpret_cast<const char*>(&v.real), sizeof v.real);
    return std::string(binary_format::KindName(v.kind)) + "/" + std::to_string(v.integer) + "/" +
           EscapeForLine(bits, 100) + "/" + EscapeForLine(v.text, 1u << 20);
}

// One scratch folder for the whole run, emptied before each input, removed at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/convoy-hostile-XXXXXX";
        // mkdtemp fills in the X characters in place, so it needs a writable buffer, and the path
        // is kept only after the call. Without a folder no file reader can work, so the run stops
        // here.
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~ScratchFolder() {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// A folder of its own for each reader that needs one, inside the run's scratch folder.
std::string ScratchFor(const std::string& reader) {
    // Made on the first call, so a run whose readers need no files creates no folder.
    static const ScratchFolder scratch;
    std::string folder = scratch.Path() + "/" + reader;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

// Removes what lies inside but keeps the folder, so paths built on it stay usable. A folder that
// cannot be opened gives an empty loop, not an exception.
void EmptyFolder(const std::string& folder) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

// The functions are declared in the header, which lets the table stand before their definitions. A
// new reader needs a row here to be found by name or listed.
const Reader kReaders[] = {
    {"json", ReadJson},
    {"level", ReadLevel},
    {"local_data", ReadLocalData},
    {"input_script", ReadInputScript},
    {"settings_database", OpenSettingsDatabase},
    {"replay", ReadReplayFile},
    {"level_groups", ChooseFromLevelGroups},
};

}  // namespace

// The span views a static array, so it stays valid after the call.
std::span<const Reader> Readers() { return kReaders; }

// The match is exact, and an unknown name gives null.
const Reader* FindReader(std::string_view name) {
    for (const Reader& r : kReaders) {
        if (name == r.name) return &r;
    }
    return nullptr;
}

std::string ReadJson(std::string_view bytes) {
    nlohmann::json value;
    std::string error;
    if (!JsonFile::Parse(bytes, "fuzz.json", value, error)) {
        return First({LineProblem("the JSON error", error), StartsWith("the JSON error", error, "fuzz.json: ")});
    }
    // Values are compared, not texts, because spacing may differ: {"a": 1} dumps as {"a":1} and is
    // still the same value.
    std::string text = value.dump();
    nlohmann::json again;
    if (!JsonFile::Parse(text, "again.json", again, error)) return "what was read does not read back: " + error;
    if (again != value) return "what was read reads back as something else: " + EscapeForLine(text, 300);

    // Most valid JSON is no list of level groups, so a refusal here is ordinary and ends the check
    // with the error's form.
    std::vector<LevelSystem::GroupItem> groups;
    if (!ParseLevelGroups(std::string(bytes), "groups.json", nullptr, groups, error)) {
        return First({LineProblem("the level groups error", error), StartsWith("the level groups error", error, "groups.json: ")});
    }
    for (const auto& group : groups) {
        // A group for a single level, with both ends equal, is allowed.
        if (group.lowerRange > group.upperRange || group.levels->empty()) return "a level group that cannot be used loaded";
        for (const auto& item : *group.levels) {
            // Written as a negated range so that a NaN weight is caught; testing for below 0 or
            // above the limit would let it through.
            if (!(item.probability >= 0 && item.probability <= 1e6f)) return "a level weight that is no sane number loaded";
        }
    }
    return "";
}

std::string ReadLevel(std::string_view bytes) {
    LevelDescription level;
    level.name = "Fuzz";
    std::string error;
    if (!ParseLevelText(std::string(bytes), "fuzz.json", level, error)) {
        return First({LineProblem("the level error", error), StartsWith("the level error", error, "fuzz.json: ")});
    }
    // The finish may lie exactly at the end of the track: a track of 30 accepts a finish from 20
    // to 30.
    if (!Inside(level.trackLength, 30, 2000) || !Inside(level.finishZ, 20, level.trackLength)) {
        return "a track of " + FloatToText(level.trackLength) + " with its finish at " + FloatToText(level.finishZ) + " loaded";
    }
    for (size_t i = 0; i < level.roadParts.size(); ++i) {
        if (auto p = CheckPlacement("road part", i, level.roadParts[i].x, level.roadParts[i].z, level); !p.empty()) return p;
    }
    for (size_t i = 0; i < level.diamonds.size(); ++i) {
        if (auto p = CheckPlacement("diamond", i, level.diamonds[i].x, level.diamonds[i].z, level); !p.empty()) return p;
    }
    for (size_t i = 0; i < level.obstacles.size(); ++i) {
        if (auto p = CheckPlacement("obstacle", i, level.obstacles[i].x, level.obstacles[i].z, level); !p.empty()) return p;
    }
    // An unplayable level is a valid answer as long as its description is a proper line. Such a
    // level is not built below.
    if (auto problem = FindPlayabilityProblem(level)) return LineProblem("the playability problem", *problem);

    // A level that loads must build and run: a few frames with physics steps in them.
    static const bool contentRegistered = [] {
        // Both calls act on the whole process, so the static initialiser runs them once, for the
        // first level that gets this far.
        DataFolder::SetPath(ScratchFor("level"));
        RegisterContent();
        return true;
    }();
    (void)contentRegistered;
    EngineSettings settings;
    // A fixed seed, so that the same bytes give the same run again.
    settings.seed = 1;
    Engine engine(settings);
    // The builder holds a reference to the local level, so it must not run after this function
    // returns. Each call registers the name again with its own level.
    Scenes::Register("HostileLevel", [&level](Scene& scene) { BuildLevelScene(scene, level); });
    if (!engine.LoadSceneNow("HostileLevel")) return "a level that loaded could not be built";
    for (int frame = 0; frame < 4; ++frame) engine.RunFrame(1.0f / 60.0f);
    return "";
}

std::string ReadLocalData(std::string_view bytes) {
    using namespace binary_format;
    {
        // The lower layer is checked alone first. Its result goes out of scope before the map is
        // read from the same bytes.
        ReadResult graph = ReadGraph(bytes);
        if (!graph.ok) {
            return First({LineProblem("the data file error", graph.error), StartsWith("the data file error", graph.error, "offset ")});
        }
        if (auto p = LineProblem("what a tool shows of the root", binary_format::Describe(graph.root)); !p.empty()) return p;
    }

    MapResult map = ReadStringMap(bytes);
    if (!map.ok) {
        return First({LineProblem("the data file error", map.error), StartsWith("the data file error", map.error, "offset ")});
    }
    // One object or array among the entries is enough to make the whole map unwritable, though it
    // can be read.
    bool writable = true;
    for (const auto& [key, value] : map.map) {
        if (auto p = LineProblem("what a tool shows of an entry", binary_format::Describe(value)); !p.empty()) return p;
        writable = writable && value.kind != Value::Kind::Object && value.kind != Value::Kind::Array;
    }
    WriteResult written = WriteStringMap(map.map);
    // Checked both ways: a map with such an entry must be refused with a proper line, and one
    // without must be written.
    if (!writable) {
        if (written.ok) return "a map holding an object or array was written";
        return LineProblem("the refusal to write", written.error);
    }
    if (!written.ok) return "a map that was read cannot be written: " + written.error;
    MapResult again = ReadStringMap(written.bytes);
    if (!again.ok) return "what was written does not read back: " + again.error;
    // The sizes must agree before the loop, which uses one index for both maps. Entries are
    // compared by position, so a changed order counts as a difference.
    if (again.map.size() != map.map.size()) return "what was written reads back with another number of entries";
    for (size_t i = 0; i < map.map.size(); ++i) {
        if (again.map[i].first != map.map[i].first || Exactly(again.map[i].second) != Exactly(map.map[i].second)) {
            return "entry " + std::to_string(i) + " reads back as something else: " + EscapeForLine(map.map[i].first, 100);
        }
    }
    // Compared with the first write and not with the input, which may have stored the same map in
    // other bytes.
    if (WriteStringMap(again.map).bytes != written.bytes) return "writing what was read back gives other bytes";
    return "";
}

std::string ReadInputScript(std::string_view bytes) {
    ScriptedInput script;
    std::string error;
    if (!script.LoadText(std::string(bytes), "fuzz.txt", error)) {
        return First({LineProblem("the script error", error), StartsWith("the script error", error, "fuzz.txt:")});
    }
    std::vector<InputEvent> events;
    long long last = script.LastFrame();
    // The cap keeps a script with a huge last frame from holding up the run: a last frame of
    // 1,000,000 still polls only frames 0 to 199.
    for (long long frame = 0; frame <= last && frame < 200; ++frame) script.Poll(frame, events);
    for (const InputEvent& e : events) {
        if (!Inside(e.position.x, -1e6f, 1e6f) || !Inside(e.position.y, -1e6f, 1e6f)) return "a pointer far off any screen was taken";
    }
    return "";
}

std::string OpenSettingsDatabase(std::string_view bytes) {
    const std::string folder = ScratchFor("settings_database");
    // Files left by the previous input, including after an early return, would otherwise mix with
    // this one.
    EmptyFolder(folder);
    const std::string path = folder + "/" + SettingsDatabase::kFileName;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the database opens the file.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    // Starts before the first opening, so that what both openings log is checked below.
    LogCapture log;
    bool onDisk = false;
    {
        // The inner scope destroys this database before the second one opens the same file.
        SettingsDatabase db(path);
        for (const auto& [key, value] : db.Values()) (void)db.Find(key);
        db.Set("Level", int32_t{3});
        db.Set("Name", std::string("fuzz"));
        onDisk = db.OnDisk();
    }
    {
        SettingsDatabase db(path);
        const StoredValue* level = db.Find("Level");
        // The value is expected back only if both openings say they are on disk; otherwise the
        // write had no file to survive in.
        if (onDisk && db.OnDisk() && !(level && *level == StoredValue(int32_t{3}))) {
            return "a value written to the database is not there when it is opened again";
        }
    }
    for (const LogEntry& entry : log.Entries()) {
        if (auto p = LineProblem("a log line", entry.text); !p.empty()) return p;
    }
    EmptyFolder(folder);
    return "";
}

std::string ReadReplayFile(std::string_view bytes) {
    const std::string path = ScratchFor("replay") + "/fuzz.replay";
    if (!Files::WriteAtomic(path, bytes)) return "";   // nothing to read: the scratch folder is full
    Replay replay;
    std::string error;
    if (!ReadReplay(path, replay, error)) return LineProblem("the replay error", error);
    const RunStart& start = replay.start;
    for (const std::string& word : {start.version, start.scene}) {
        if (!IsPlainReplayWord(word)) return "a replay naming " + EscapeForLine(word, 60) + " was read";
    }
    for (const auto& [name, json] : start.levelScenes) {
        if (!IsPlainReplayWord(name)) return "a replay with the level scene " + EscapeForLine(name, 60) + " was read";
    }
    // The lead-in scene matters only when there are lead-in frames, so its name is left unchecked
    // at 0.
    if (start.leadInFrames > 0 && !IsPlainReplayWord(start.leadInScene)) return "a replay leading in through an odd scene was read";
    if (replay.endFrame < 0 || replay.endFrame > kMostFrames) return "a replay ending on frame " + std::to_string(replay.endFrame) + " was read";
    ScriptedInput script;
    // The recorded events must still be answered as an input script, either loaded or refused with
    // one proper line.
    if (!script.LoadText(replay.text, path, error)) return LineProblem("the replay's script error", error);
    return "";
}

std::string ChooseFromLevelGroups(std::string_view bytes) {
    std::vector<LevelSystem::GroupItem> groups;
    std::string error;
    if (!ParseLevelGroups(std::string(bytes), "level_groups.json", nullptr, groups, error)) {
        return First({LineProblem("the level groups error", error), StartsWith("the level groups error", error, "level_groups.json: ")});
    }
    Engine engine;
    // Weighted picks draw on random numbers, so a fixed seed makes a failing input fail again.
    Random::Seed(1);
    LevelSystem* chooser = SceneObject::Create("LevelSystem")->AddComponent<LevelSystem>();
    chooser->groups = groups;
    // Every group's edges and a few levels past the last, each asked twice (a weighted pick
    // changes the weights), and the far end of the range.
    std::vector<int32_t> asked{0, 1, std::numeric_limits<int32_t>::max() - 1, std::numeric_limits<int32_t>::max()};
    for (const auto& group : groups) {
        for (int32_t edge : {group.lowerRange, group.upperRange}) {
            asked.push_back(edge);
            // Adding 1 to the largest int32_t would overflow, so that edge is asked alone. A group
            // from 5 to 9 adds 5, 6, 9 and 10.
            if (edge < std::numeric_limits<int32_t>::max()) asked.push_back(edge + 1);
        }
    }
    for (int32_t level : asked) {
        for (int time = 0; time < 2; ++time) {
            std::string name = chooser->GetLevel(level);
            // An empty name means no scene was chosen, which is accepted for any level.
            if (name.empty()) continue;
            int g = chooser->GetGroupIndex(level);
            // Must come before the index is cast to size_t, where a negative one would turn into a
            // huge position.
            if (g < 0) return "level " + std::to_string(level) + " got a scene though no group covers it";
            const auto& candidates = *chooser->groups[static_cast<size_t>(g)].levels;
            bool known = std::any_of(candidates.begin(), candidates.end(), [&](const auto& c) { return c.level == name; });
            if (!known) return "level " + std::to_string(level) + " got " + EscapeForLine(name, 60) + ", no candidate of its group";
        }
    }
    return "";
}

}  // namespace hostile
