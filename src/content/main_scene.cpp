/*
 * Builds the "Main" scene and turns the level group file into checked groups for its level
 * chooser. JSON from a file or from text ends in TakeLevelGroups, whose parsing helpers throw a
 * GroupsError at the first bad entry; it catches that and makes the one-line error. Groups reach
 * the caller only after every entry and the coverage of level indexes have passed. LoadLevelGroups
 * swaps a failure for fixed fallback groups, so BuildMainScene has groups to give the chooser
 * either way.
 */
#include "content/main_scene.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "content/sound_cues.h"
#include "content/ui_main_canvas.h"
#include "flow/GameMonitor.h"
#include "flow/RSceneManager.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/json_file.h"
#include "platform/log.h"
#include "platform/scenes.h"
#include "platform/rendering.h"
#include "platform/text.h"
#include "platform/time.h"
#include "toolkit/SetTargetFrameRate.h"
#include "toolkit/ShowFPS.h"

namespace {
using json = nlohmann::json;

// The lowest level index the chooser is asked about: stored level 6.
constexpr int kFirstChosenIndex = 5;
// Weights are relative; a bound keeps their sum a finite float.
constexpr double kMaxWeight = 1e6;

std::string LevelGroupsPath() { return AssetFolder::File("level_groups.json"); }

// Thrown by the parsing helpers and caught in TakeLevelGroups, which puts the source's name in
// front. `path` is the place inside the JSON, not a file path.
struct GroupsError {
    std::string path;
    std::string message;
};

// A candidate is either a bare scene name, which keeps LevelItem's default weight, or an object
// with "level" and an optional "probability". Both forms then pass the same name checks.
LevelSystem::LevelItem ParseCandidate(const json& entry, const std::string& path,
                                      const std::function<bool(const std::string&)>& sceneExists) {
    LevelSystem::LevelItem item;
    if (entry.is_string()) {
        item.level = entry.get<std::string>();
    } else if (entry.is_object()) {
        if (!entry.contains("level") || !entry["level"].is_string()) throw GroupsError{path + ".level", "expected a scene name"};
        item.level = entry["level"].get<std::string>();
        if (entry.contains("probability")) {
            const json& p = entry["probability"];
            // The range is checked as a double, before the value is narrowed to float. A weight of
            // 0 is accepted.
            if (!p.is_number() || !(p.get<double>() >= 0 && p.get<double>() <= kMaxWeight)) {
                throw GroupsError{path + ".probability", "expected a weight from 0 to 1000000"};
            }
            item.probability = p.get<float>();
        }
    } else {
        throw GroupsError{path, "expected a scene name or {\"level\", \"probability\"}"};
    }
    if (item.level.empty()) throw GroupsError{path, "the scene name is empty"};
    // An empty `sceneExists` skips this check; LevelGroupSceneNames relies on that by passing
    // nullptr.
    if (sceneExists && !sceneExists(item.level)) throw GroupsError{path, "no scene named " + QuoteForLine(item.level)};
    return item;
}

int RequireInt(const json& group, const char* key, const std::string& path) {
    if (!group.contains(key)) throw GroupsError{path + "." + key, "missing"};
    const json& v = group[key];
    if (!v.is_number_integer()) throw GroupsError{path + "." + key, "expected a whole number"};
    // 2.0 is stored as a float and has already been refused. An unsigned value too large for long
    // long wraps to a negative one here (18446744073709551615 becomes -1), so the n < 0 test
    // refuses it as well.
    long long n = v.get<long long>();
    if (n < 0 || n > INT_MAX) throw GroupsError{path + "." + key, "out of range 0 … " + std::to_string(INT_MAX)};
    return static_cast<int>(n);
}

LevelSystem::GroupItem ParseGroup(const json& group, size_t index, const std::string& path,
                                  const std::function<bool(const std::string&)>& sceneExists) {
    if (!group.is_object()) throw GroupsError{path, "expected an object"};
    LevelSystem::GroupItem item;
    item.lowerRange = RequireInt(group, "lowerRange", path);
    item.upperRange = RequireInt(group, "upperRange", path);
    // Equal bounds are allowed and cover a single level index.
    if (item.upperRange < item.lowerRange) throw GroupsError{path + ".upperRange", "below lowerRange"};
    if (!group.contains("randomSelection") || !group["randomSelection"].is_boolean()) {
        throw GroupsError{path + ".randomSelection", "expected true or false"};
    }
    item.randomSelection = group["randomSelection"].get<bool>();
    // Unlike the other fields, this one is optional, and a value of the wrong type is ignored
    // instead of failing the file.
    if (group.contains("isFoldout") && group["isFoldout"].is_boolean()) item.isFoldout = group["isFoldout"].get<bool>();
    if (!group.contains("levels") || !group["levels"].is_array()) throw GroupsError{path + ".levels", "expected a list"};
    const json& levels = group["levels"];
    if (levels.empty()) throw GroupsError{path + ".levels", "a group needs at least one candidate"};
    for (size_t i = 0; i < levels.size(); ++i) {
        item.levels->push_back(ParseCandidate(levels[i], JsonPathIndex(path + ".levels", i), sceneExists));
    }
    // The first group in fixed order counts its candidates from the level index minus one.
    if (index == 0 && !item.randomSelection && static_cast<long long>(item.levels->size()) < item.upperRange) {
        // With upperRange 9, index 9 takes position 8, so nine candidates are needed and eight are
        // refused. Later groups and random ones have no such minimum.
        throw GroupsError{path + ".levels", "the first group in fixed order needs " + std::to_string(item.upperRange) +
                                                " candidates for its range, it has " +
                                                std::to_string(item.levels->size())};
    }
    return item;
}

// Every index from the first chosen one up to the highest covered must belong to some group.
void RequireCoverage(const std::vector<LevelSystem::GroupItem>& groups) {
    // Held as long long because an upperRange of INT_MAX makes `next` one more than an int can
    // hold.
    long long top = kFirstChosenIndex - 1;
    for (const auto& g : groups) top = std::max<long long>(top, g.upperRange);
    // Also catches an empty group list, since `top` then stays at 4.
    if (top < kFirstChosenIndex) throw GroupsError{"$.groups", "no group covers level index 5 (stored level 6)"};
    long long next = kFirstChosenIndex;
    // Each pass jumps past the furthest end among the groups holding `next`, so groups may overlap
    // and come in any order. Groups 5–10 and 8–20 take `next` from 5 to 11 to 21 and pass; with
    // 5–10 and 12–20, nothing holds 11 and the error names it.
    while (next <= top) {
        long long reach = -1;
        for (const auto& g : groups) {
            if (g.lowerRange <= next && next <= g.upperRange) reach = std::max<long long>(reach, g.upperRange);
        }
        if (reach < 0) throw GroupsError{"$.groups", "no group covers level index " + std::to_string(next)};
        next = reach + 1;
    }
}

// One group from index 5 to INT_MAX, with equal weights. It does not go through the checks above,
// so its range has to meet the coverage rule by itself.
std::vector<LevelSystem::GroupItem> FallbackGroups() {
    LevelSystem::GroupItem all;
    all.lowerRange = kFirstChosenIndex;
    all.upperRange = INT_MAX;
    all.randomSelection = true;
    for (const char* name : {"Level1", "Level2", "Level3", "Level4", "Level5"}) all.levels->push_back({name, 1.0f});
    return {all};
}

bool TakeLevelGroups(const json& root, const std::string& source,
                     const std::function<bool(const std::string&)>& sceneExists,
                     std::vector<LevelSystem::GroupItem>& out, std::string& error) {
    try {
        if (!root.is_object() || !root.contains("groups") || !root["groups"].is_array()) {
            throw GroupsError{"$.groups", "expected a list of groups"};
        }
        // Filled locally and moved to `out` only after the last check, which is what leaves `out`
        // untouched on failure.
        std::vector<LevelSystem::GroupItem> groups;
        const json& list = root["groups"];
        for (size_t i = 0; i < list.size(); ++i) {
            groups.push_back(ParseGroup(list[i], i, JsonPathIndex("$.groups", i), sceneExists));
        }
        RequireCoverage(groups);
        out = std::move(groups);
        return true;
    } catch (const GroupsError& bad) {
        error = source + ": " + bad.path + ": " + bad.message;
        return false;
    }
}

// Candidates are checked against the scenes registered at this moment, so the level scenes must be
// registered before this runs, or their names are refused.
bool ReadLevelGroups(const std::string& path, std::vector<LevelSystem::GroupItem>& out, std::string& error) {
    json root;
    return JsonFile::Read(path, root, error) &&
           TakeLevelGroups(root, path, [](const std::string& name) { return Scenes::IsRegistered(name); }, out, error);
}

// F1 shows or hides the debug overlay; it starts hidden so players see the game alone. While it
// shows, the window's draw calls and drawing time are posted under it a few times a second,
// often enough to follow and seldom enough to read.
class DebugOverlaySwitch : public Behaviour {
public:
    explicit DebugOverlaySwitch(SceneObject* overlay) : _overlay(overlay) {}

protected:
    void OnFrame() override {
        if (!_overlay) return;
        if (Input::KeyPressed(Key::F1)) _overlay->SetActive(!_overlay->ActiveSelf());
        // At 60 frames a second, every 15th frame means four posts a second.
        if (!_overlay->ActiveSelf() || Time::FrameCount() % 15 != 0) return;
        RenderStats stats = RenderStats::LastFrame();
        // A frame without draw calls posts nothing, rather than replacing the last figures with
        // zeros.
        if (stats.drawCalls == 0) return;
        ShowFPS::AddOrReplaceValue("Draw calls", stats.drawCalls, 1.0f);
        // Rounded to a tenth: 3.47 becomes 34.7, then 35, then 3.5.
        ShowFPS::AddOrReplaceValue("Drawing", FloatToText(std::round(stats.milliseconds * 10.0f) / 10.0f) + " ms", 1.0f);
        ShowFPS::AddOrReplaceValue("Repeated frames", stats.repeatedFrames, 1.0f);
    }

private:
    Ref<SceneObject> _overlay;
};

void BuildMainScene(Scene& scene) {
    SceneObject* managerObject = scene.CreateObject("RSceneManager");
    RSceneManager* manager = managerObject->AddComponent<RSceneManager>();

    SceneObject* monitorObject = scene.CreateObject("GameMonitor");
    GameMonitor* monitor = monitorObject->AddComponent<GameMonitor>();
    monitorObject->AddComponent<sound_cues::OutcomeSounds>();

    SceneObject* chooserObject = scene.CreateObject("LevelSystem");
    LevelSystem* chooser = chooserObject->AddComponent<LevelSystem>();
    // The group file is read while the scene is being built, so level scenes have to be registered
    // by then. The groups are set before the manager is given the chooser.
    chooser->groups = LoadLevelGroups();
    manager->SetRandomLevelSelector(chooser);

    scene.CreateObject("SetTargetFrameRate")->AddComponent<SetTargetFrameRate>();
    SceneObject* overlay = scene.CreateObject("ShowFPS");
    overlay->AddComponent<ShowFPS>();
    overlay->SetActive(false);
    // The switch sits on its own object because the overlay it must bring back starts inactive.
    scene.CreateObject("DebugOverlaySwitch")->AddComponent<DebugOverlaySwitch>(overlay);

    MainCanvas canvas = BuildMainCanvas(scene);
    monitor->SetUi(canvas.ui);
    monitor->SetUiEffects(canvas.effects);
}
}  // namespace

// `source` only names the text in error lines; nothing is opened under it.
bool ParseLevelGroups(const std::string& text, const std::string& source,
                      const std::function<bool(const std::string&)>& sceneExists,
                      std::vector<LevelSystem::GroupItem>& out, std::string& error) {
    json root;
    return JsonFile::Parse(text, source, root, error) && TakeLevelGroups(root, source, sceneExists, out, error);
}

std::vector<LevelSystem::GroupItem> LoadLevelGroups() { return LoadLevelGroups(LevelGroupsPath()); }

std::vector<LevelSystem::GroupItem> LoadLevelGroups(const std::string& path) {
    std::vector<LevelSystem::GroupItem> groups;
    std::string error;
    if (ReadLevelGroups(path, groups, error)) return groups;
    // The error is logged here and not returned, so callers cannot tell fallback groups from the
    // file's own.
    Log::Error(error + " (playing the first five levels in turn from level 6 on)");
    return FallbackGroups();
}

std::vector<std::string> LevelGroupSceneNames() {
    json root;
    std::vector<LevelSystem::GroupItem> groups;
    std::string error;
    if (!JsonFile::Read(LevelGroupsPath(), root, error)) return {};
    // No scene check here, so names are listed even when no such scene is registered. The other
    // checks still apply, and a failure gives an empty list without logging the error.
    if (!TakeLevelGroups(root, LevelGroupsPath(), nullptr, groups, error)) return {};
    std::vector<std::string> names;
    for (const auto& g : groups) {
        // A scene named in several groups appears once for each mention.
        for (const auto& item : *g.levels) names.push_back(item.level);
    }
    return names;
}

void RegisterMainScene() { Scenes::Register("Main", BuildMainScene, 1); }
