/*
 * Turns level JSON into a LevelDescription, stopping at the first field that fails a check. Both
 * entry points get a parsed tree from JsonFile and hand it to ReadLevelRoot, which runs ReadLevel
 * over a Reader and a BadField and builds the error line from what they recorded. The Reader's
 * checks return true to go on and false to stop, so callers chain them with && and ||. ReadLevel
 * settles the finish before the lists, because positions along the road are checked against it.
 * The result is built aside and moved to the caller after everything has passed.
 */
#include "content/level_file.h"

#include <cmath>
#include <initializer_list>
#include <string_view>

#include "platform/json_file.h"
#include "platform/text.h"

namespace {
using Json = nlohmann::json;

// A field that failed a check: where it is and what was wrong.
struct BadField {
    std::string path;
    std::string reason;
};

// Indexed by the enum's numeric value, both when a name is read and when one is printed, so the
// order here must match ObstacleKind exactly. The theme names below are tied to SceneryTheme in
// the same way.
const char* const kObstacleKindNames[] = {"Cylinder", "Trafaret", "Porebrik", "Devider", "Slider",
                                          "Pendulum", "Gate", "LaneSplit", "Narrows"};
const char* const kSideNames[] = {"left", "right"};
const char* const kThemeNames[] = {"Meadow", "Desert", "Snow", "Dusk"};

// Each check returns the first problem it finds; an empty path means all is well.
class Reader {
public:
    // Keeps a reference, so the BadField must outlive the Reader; ReadLevelRoot owns it and reads
    // it after a failure.
    explicit Reader(BadField& bad) : bad_(bad) {}
    bool Failed() const { return !bad_.path.empty(); }

    // Returns false whatever happens, so a check can record its problem and stop in one `return
    // Fail(...)` or `ok || Fail(...)`. A later call leaves the first problem in place.
    bool Fail(const std::string& path, const std::string& reason) {
        if (!Failed()) bad_ = {path, reason};
        return false;
    }

    // Refuses a key outside the list, so a misspelt optional field is reported instead of quietly
    // leaving its default in force. The value must already be known to be an object.
    bool OnlyKeys(const Json& object, const std::string& path, std::initializer_list<const char*> allowed) {
        for (auto it = object.begin(); it != object.end(); ++it) {
            bool known = false;
            for (const char* key : allowed) known = known || it.key() == key;
            if (!known) return Fail(JsonPathKey(path, it.key()), "unknown field");
        }
        return true;
    }

    bool Object(const Json& value, const std::string& path) {
        return value.is_object() || Fail(path, "expected an object");
    }

    // A required or optional number within [lo, hi]; optional ones keep `out` when absent.
    bool Number(const Json& object, const std::string& path, const char* key, float lo, float hi, float& out,
                bool required) {
        auto it = object.find(key);
        std::string where = JsonPathKey(path, key);
        if (it == object.end()) return !required || Fail(where, "missing");
        if (!it->is_number()) return Fail(where, "expected a number");
        double v = it->get<double>();
        // The finite test is needed beside the range: both comparisons are false for NaN, which
        // would otherwise pass.
        if (!std::isfinite(v) || v < lo || v > hi) {
            return Fail(where, "expected a number from " + FloatToText(lo) + " to " + FloatToText(hi) + ", got " +
                                   JsonShown(*it));
        }
        // Written after the checks have passed, so a refused value leaves the caller's default
        // untouched.
        out = static_cast<float>(v);
        return true;
    }

    // An optional whole number: when the key is absent `out` keeps its default. A value written
    // with a decimal point, such as 3.0, is refused, because the JSON library holds it as a float.
    bool Integer(const Json& object, const std::string& path, const char* key, int lo, int hi, int& out) {
        auto it = object.find(key);
        if (it == object.end()) return true;
        std::string where = JsonPathKey(path, key);
        if (!it->is_number_integer()) return Fail(where, "expected a whole number");
        long long v = it->get<long long>();
        if (v < lo || v > hi) {
            return Fail(where, "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                                   ", got " + JsonShown(*it));
        }
        // Cannot overflow, since the value was just found to lie between two ints.
        out = static_cast<int>(v);
        return true;
    }

    bool Bool(const Json& object, const std::string& path, const char* key, bool& out) {
        auto it = object.find(key);
        if (it == object.end()) return true;
        if (!it->is_boolean()) return Fail(JsonPathKey(path, key), "expected true or false");
        out = it->get<bool>();
        return true;
    }

    // Matches a string against a name table and gives its index, which callers cast to an enum or
    // compare. N is deduced from the table, so a longer table needs no change here. The match is
    // exact, case included: "gate" is not "Gate".
    template <size_t N>
    bool Name(const Json& object, const std::string& path, const char* key, const char* const (&names)[N], int& out,
              bool required) {
        auto it = object.find(key);
        std::string where = JsonPathKey(path, key);
        if (it == object.end()) return !required || Fail(where, "missing");
        std::string choices;
        for (size_t i = 0; i < N; ++i) choices += (i ? ", " : "") + std::string(names[i]);
        if (!it->is_string()) return Fail(where, "expected one of " + choices);
        for (size_t i = 0; i < N; ++i) {
            if (it->get<std::string>() == names[i]) {
                out = static_cast<int>(i);
                return true;
            }
        }
        return Fail(where, "expected one of " + choices + ", got " + JsonShown(*it));
    }

private:
    BadField& bad_;
};

// Road parts and diamonds: one item, or a row of `count` items `step` units apart along z.
bool ReadRows(Reader& r, const Json& root, const char* key, const LevelDescription& level,
              std::vector<LevelItemPlacement>& out) {
    auto it = root.find(key);
    std::string path = JsonPathKey("$", key);
    if (it == root.end()) return true;
    if (!it->is_array()) return r.Fail(path, "expected an array");
    for (size_t i = 0; i < it->size(); ++i) {
        const Json& item = (*it)[i];
        std::string at = JsonPathIndex(path, i);
        if (!r.Object(item, at) || !r.OnlyKeys(item, at, {"x", "z", "count", "step"})) return false;
        LevelItemPlacement p;
        int count = 1;
        float step = 2;
        // The z limit uses level.finishZ, so the finish must have been read already. Items stay at
        // least one unit short of it.
        if (!r.Number(item, at, "x", -kLevelRoadHalfWidth, kLevelRoadHalfWidth, p.x, false) ||
            !r.Number(item, at, "z", 1, level.finishZ - 1, p.z, true) || !r.Integer(item, at, "count", 1, 50, count) ||
            !r.Number(item, at, "step", 0.5f, 50, step, false)) {
            return false;
        }
        // The last item stands count - 1 steps past the first. With the finish at 100 the limit is
        // 99: z 90, count 5, step 2 ends at 98 and passes, while count 6 ends at 100 and is
        // refused.
        if (p.z + step * static_cast<float>(count - 1) > level.finishZ - 1) {
            return r.Fail(at + ".count", "the row runs past the finish");
        }
        // Tested before the row is added, so the list cannot grow past the limit: with 990 items
        // held, a row of 10 fits and a row of 11 is refused.
        if (out.size() + static_cast<size_t>(count) > kLevelMaxItems) {
            const char* what = std::string_view(key) == "roadParts" ? " road parts" : " diamonds";
            return r.Fail(at + ".count", "the level holds more than " + std::to_string(kLevelMaxItems) + what);
        }
        // Items of one row share the entry number i, which leads back to the list entry that made
        // them.
        for (int k = 0; k < count; ++k) out.push_back({p.x, p.z + step * static_cast<float>(k), static_cast<int>(i)});
    }
    return true;
}

// A hazard's fields: each kind has its own, with defaults that make an easy one.
bool ReadHazard(Reader& r, const Json& item, const std::string& at, const LevelDescription& level, LevelObstacle& o) {
    const float endZ = level.finishZ - 1;
    // These two are read before the kind's key list is checked. A phase on a wall is therefore
    // range-checked here and then refused as unknown by that kind's OnlyKeys. Each case tests
    // `read` first, so an earlier problem ends the chain.
    bool read = r.Number(item, at, "z", 1, endZ, o.z, true) && r.Number(item, at, "phase", 0, 1, o.phase, false);
    switch (o.kind) {
        case ObstacleKind::Slider:
            // Defaults go in before the reads, because an absent optional field leaves its
            // variable as it was. Travel has no default and must be given.
            o.width = 1.2f;
            o.period = 4;
            return read && r.OnlyKeys(item, at, {"kind", "x", "z", "width", "travel", "period", "phase"}) &&
                   r.Number(item, at, "x", -kLevelRoadHalfWidth, kLevelRoadHalfWidth, o.x, false) &&
                   r.Number(item, at, "width", 0.4f, 2.5f, o.width, false) &&
                   r.Number(item, at, "travel", 0.2f, kLevelRoadHalfWidth, o.travel, true) &&
                   r.Number(item, at, "period", 1.5f, 12, o.period, false);
        case ObstacleKind::Pendulum:
            o.period = 3.5f;
            return read && r.OnlyKeys(item, at, {"kind", "x", "z", "travel", "period", "phase"}) &&
                   r.Number(item, at, "x", -kLevelRoadHalfWidth, kLevelRoadHalfWidth, o.x, false) &&
                   r.Number(item, at, "travel", 0.3f, 2.2f, o.travel, true) &&
                   r.Number(item, at, "period", 1.5f, 12, o.period, false);
        case ObstacleKind::Gate: {
            o.width = 2;
            o.period = 4;
            int side = 0;
            // There is no "x" among a gate's keys: its position follows from side and width, so a
            // file that gives one is refused.
            if (!read || !r.OnlyKeys(item, at, {"kind", "side", "z", "width", "period", "open", "phase"}) ||
                !r.Name(item, at, "side", kSideNames, side, true) || !r.Number(item, at, "width", 0.6f, 3.4f, o.width, false) ||
                !r.Number(item, at, "period", 2, 12, o.period, false) || !r.Number(item, at, "open", 0.2f, 0.7f, o.open, false)) {
                return false;
            }
            o.side = side == 0 ? -1.0f : 1.0f;
            // The middle of an arm reaching inward from the road's drawn edge. For width 2 on the
            // right, x = 2.7 - 1 = 1.7, so the arm covers 0.7 to 2.7; on the left it is mirrored.
            o.x = o.side * (kLevelRoadEdge - 0.5f * o.width);
            return true;
        }
        // z is where the wall begins, so its far end is checked as well, once the length is known.
        // With the finish at 100, z 60 and length 39 ends at 99 and passes; length 40 does not.
        case ObstacleKind::LaneSplit:
            return read && r.OnlyKeys(item, at, {"kind", "x", "z", "length"}) &&
                   r.Number(item, at, "x", -1.1f, 1.1f, o.x, false) && r.Number(item, at, "length", 3, 80, o.length, true) &&
                   (o.z + o.length <= endZ || r.Fail(JsonPathKey(at, "length"), "the wall runs past the finish"));
        case ObstacleKind::Narrows:
            return read && r.OnlyKeys(item, at, {"kind", "x", "z", "length", "gap"}) &&
                   r.Number(item, at, "x", -1.2f, 1.2f, o.x, false) && r.Number(item, at, "length", 3, 60, o.length, true) &&
                   r.Number(item, at, "gap", 1.5f, 4.5f, o.gap, true) &&
                   (o.z + o.length <= endZ || r.Fail(JsonPathKey(at, "length"), "the narrowing runs past the finish"));
        // ReadObstacles sends hazard kinds alone here. A kind added after Slider counts as a
        // hazard and needs its own case: this false records no problem, so the error would name no
        // field.
        default: return false;
    }
}

// Reads the kind before the other fields, since it decides which of them are allowed. Hazards go
// to ReadHazard; kerbs and bollards are read here.
bool ReadObstacles(Reader& r, const Json& root, const LevelDescription& level, std::vector<LevelObstacle>& out) {
    auto it = root.find("obstacles");
    if (it == root.end()) return true;
    if (!it->is_array()) return r.Fail("$.obstacles", "expected an array");
    for (size_t i = 0; i < it->size(); ++i) {
        const Json& item = (*it)[i];
        std::string at = JsonPathIndex("$.obstacles", i);
        // Each earlier entry added one obstacle, so index 500 is the 501st and the first one too
        // many.
        if (i == kLevelMaxObstacles) return r.Fail(at, "the level holds more than " + std::to_string(kLevelMaxObstacles) + " obstacles");
        if (!r.Object(item, at)) return false;
        LevelObstacle o;
        int kind = 0;
        if (!r.Name(item, at, "kind", kObstacleKindNames, kind, true)) return false;
        o.kind = static_cast<ObstacleKind>(kind);
        if (IsHazardKind(o.kind)) {
            if (!ReadHazard(r, item, at, level, o)) return false;
            o.entry = static_cast<int>(i);
            out.push_back(o);
            continue;
        }
        // An omitted width stays 0, meaning the kind's own width. The lower limit is above zero,
        // so a file asks for that by leaving the field out.
        if (!r.OnlyKeys(item, at, {"kind", "x", "z", "width", "sideMover"}) ||
            !r.Number(item, at, "x", -kLevelRoadHalfWidth, kLevelRoadHalfWidth, o.x, false) ||
            !r.Number(item, at, "z", 1, level.finishZ - 1, o.z, true) ||
            !r.Number(item, at, "width", 0.2f, 2 * kLevelRoadHalfWidth, o.width, false)) {
            return false;
        }
        // The object's presence is what turns the swing on: an empty one is enough, with both
        // flags left at true.
        if (auto mover = item.find("sideMover"); mover != item.end()) {
            std::string mat = JsonPathKey(at, "sideMover");
            if (!r.Object(*mover, mat) || !r.OnlyKeys(*mover, mat, {"move", "moveLeft"}) ||
                !r.Bool(*mover, mat, "move", o.move) || !r.Bool(*mover, mat, "moveLeft", o.moveLeft)) {
                return false;
            }
            o.sideMover = true;
        }
        o.entry = static_cast<int>(i);
        out.push_back(o);
    }
    return true;
}

bool ReadLevel(Reader& r, const Json& root, LevelDescription& level) {
    if (!r.Object(root, "$")) return false;
    if (!r.OnlyKeys(root, "$", {"trackLength", "finish", "roadParts", "diamonds", "obstacles", "scenery",
                                "tutorialHand"})) {
        return false;
    }
    if (!r.Number(root, "$", "trackLength", 30, 2000, level.trackLength, true)) return false;
    // Without a "finish" object the level ends where the track does. This must come before the
    // lists are read, as their z limits are taken from finishZ.
    level.finishZ = level.trackLength;
    if (auto finish = root.find("finish"); finish != root.end()) {
        if (!r.Object(*finish, "$.finish") || !r.OnlyKeys(*finish, "$.finish", {"z"}) ||
            !r.Number(*finish, "$.finish", "z", 20, level.trackLength, level.finishZ, true)) {
            return false;
        }
    }
    if (!r.Bool(root, "$", "tutorialHand", level.tutorialHand)) return false;
    if (auto scenery = root.find("scenery"); scenery != root.end()) {
        // Index 0 is Meadow, so a scenery object without a theme gets the same one as a file
        // without scenery.
        int theme = 0;
        if (!r.Object(*scenery, "$.scenery") || !r.OnlyKeys(*scenery, "$.scenery", {"theme", "fog", "trees"}) ||
            !r.Name(*scenery, "$.scenery", "theme", kThemeNames, theme, false) ||
            !r.Bool(*scenery, "$.scenery", "fog", level.scenery.fog) ||
            !r.Integer(*scenery, "$.scenery", "trees", 0, 200, level.scenery.trees)) {
            return false;
        }
        level.scenery.theme = static_cast<SceneryTheme>(theme);
    }
    return ReadRows(r, root, "roadParts", level, level.roadParts) &&
           ReadRows(r, root, "diamonds", level, level.diamonds) && ReadObstacles(r, root, level, level.obstacles);
}
}  // namespace

// The value indexes the table directly with no range check, so it must be one of the listed
// enumerators.
const char* ObstacleKindName(ObstacleKind kind) { return kObstacleKindNames[static_cast<int>(kind)]; }
// Relies on the enum's order: every kind from Slider on is a hazard, so a new kerb or bollard kind
// must be declared before Slider.
bool IsHazardKind(ObstacleKind kind) { return static_cast<int>(kind) >= static_cast<int>(ObstacleKind::Slider); }
const char* SceneryThemeName(SceneryTheme theme) { return kThemeNames[static_cast<int>(theme)]; }

namespace {
// `out` keeps its name; everything else comes from the file, or nothing does.
bool ReadLevelRoot(const Json& root, const std::string& source, LevelDescription& out, std::string& error) {
    LevelDescription level;
    BadField bad;
    Reader reader(bad);
    if (!ReadLevel(reader, root, level)) {
        error = source + ": " + bad.path + ": " + bad.reason;
        return false;
    }
    // The name is carried over first, because the move replaces the whole description, name
    // included.
    level.name = out.name;
    out = std::move(level);
    return true;
}
}  // namespace

// Leaves out.name as the caller set it, since plain text has no file name to take one from.
bool ParseLevelText(const std::string& text, const std::string& source, LevelDescription& out, std::string& error) {
    Json root;
    return JsonFile::Parse(text, source, root, error) && ReadLevelRoot(root, source, out, error);
}

bool LoadLevelFile(const std::string& path, LevelDescription& out, std::string& error) {
    Json root;
    if (!JsonFile::Read(path, root, error)) return false;
    // The folder is cut off before the dot is looked for, so dots in folder names do no harm:
    // "assets/v1.2/hill.json" gives "hill.json", then "hill". Only the last extension goes, so
    // "a.b.json" becomes "a.b".
    auto slash = path.find_last_of('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    auto dot = file.rfind('.');
    LevelDescription level;
    level.name = dot == std::string::npos ? file : file.substr(0, dot);
    // The name must be set by now, as ReadLevelRoot keeps the one it finds. Reading into a local
    // level leaves the caller's `out` unchanged on failure, its name too.
    if (!ReadLevelRoot(root, path, level, error)) return false;
    out = std::move(level);
    return true;
}
