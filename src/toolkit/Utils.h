// General helpers of the game's scripts: weighted random choice, splitting a number into weighted
// pieces, enumerations, nearest-object and radius queries, layers, meshes and list logging.
// No state is kept between calls.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/log.h"
#include "platform/math.h"
#include "platform/mesh.h"
#include "platform/object.h"
#include "platform/random.h"
#include "platform/routine.h"
#include "platform/text.h"
#include "toolkit/ChancedPair.h"
#include "toolkit/REnum.h"

class SceneObject;
class Transform;

class Utils {
public:
    Utils() = delete;

    enum class Scenes : int32_t { StartMenuScene = 0, Game = 1 };
    enum class Tags : int32_t { VFXcollector = 0 };
    enum class Layers : int32_t { Table = 0 };
    friend constexpr std::array<const char*, 2> EnumNames(Scenes) { return {"StartMenuScene", "Game"}; }
    friend constexpr std::array<const char*, 1> EnumNames(Tags) { return {"VFXcollector"}; }
    friend constexpr std::array<const char*, 1> EnumNames(Layers) { return {"Table"}; }

    // One value chosen by weight; T's default value for an empty list (or a draw that rounding
    // leaves above the last running sum). A draw on a boundary goes to the earlier pair.
    template <class T> static T GetRandomObject(const std::vector<ChancedPair<T>>& list);

    // Pieces drawn by weight until `number` is used up; the last piece is cut to what is left.
    static std::vector<int> DivideIntNumberToPieces(int number, const std::vector<ChancedPair<int>>& chances);

    // Any member of the enumeration T, each equally likely.
    template <class T> static T GetRandomEnumValue();

    // Missing entries are removed from the caller's list on the way, each with a log line.
    static SceneObject* GetNearestObjectToPoint(Vec3 point, std::vector<Ref<SceneObject>>* objects);
    // Objects strictly inside the sphere, in input order; none (not an empty list) for an empty input.
    static std::optional<std::vector<Ref<SceneObject>>> GetObjectsInRadius(
        Vec3 center, const std::vector<Ref<SceneObject>>& objects, float radius);
    static SceneObject* GetNearestObjectInRadius(Vec3 center, const std::vector<Ref<SceneObject>>& objects,
                                                 float radius);
    // The centre of the bounding box of the positions (the first always counts, the others only when
    // active themselves), not their mean.
    static Vec3 GetGeometicCenterOfObjects(const std::vector<Ref<SceneObject>>& objects);
    static std::vector<Transform*> GetAllChildren(Transform& parent);

    static void SetLayer(Transform& transform, const std::string& layer);
    static int GetLayerInt(const std::string& layer);

    // Mesh copying between objects' mesh holders; afterwards both show the same mesh object.
    static void SetMeshObjMesh(SceneObject& objToSetMesh, SharedMesh mesh);
    static void Ex(SceneObject& objToSetMesh, SharedMesh mesh);
    static void SetMeshObjObj(SceneObject& objToSetMesh, SceneObject& objDonor);

    // Waits the last frame's duration, in whole milliseconds: `co_await Utils::FrameDelay();`.
    static RoutineWait<WaitKind::UnscaledSeconds> FrameDelay();

    // A thick debug line: parallel lines spread across `width`, sideways to the line and the view.
    // Debug lines are a development aid with no place in the game's picture: they go to the sink
    // a tool or test installs, and nowhere otherwise.
    static void DrawLine(Vec3 p1, Vec3 p2, float width);
    using DebugLineSink = std::function<void(Vec3 from, Vec3 to)>;
    static void SetDebugLineSink(DebugLineSink sink) { _debugLineSink = std::move(sink); }

    template <class T> static void PrintList(const std::vector<T>& list, const std::string& separator);
    template <class T, std::size_t N> static void PrintArray(const std::array<T, N>& array, const std::string& separator) {
        PrintList(std::vector<T>(array.begin(), array.end()), separator);
    }

private:
    static inline DebugLineSink _debugLineSink;
    template <class T> static std::vector<T> GetEnumValues() { return REnum::Values<T>(); }
    template <class T> static std::string ItemText(const T& item);
};

// ---- template definitions ----

template <class T> T Utils::GetRandomObject(const std::vector<ChancedPair<T>>& list) {
    float total = 0.0f;
    for (const auto& pair : list) total += pair.Weight();
    float r = Random::Range(0.0f, total);
    float running = 0.0f;
    for (const auto& pair : list) {
        if (r <= running + pair.Weight()) return pair.Value();
        running += pair.Weight();
    }
    return T{};
}

template <class T> T Utils::GetRandomEnumValue() {
    if constexpr (!std::is_enum_v<T>) {
        throw std::invalid_argument("GetRandomEnumValue: the type argument must be an enumeration");
    } else {
        std::vector<T> values = GetEnumValues<T>();
        std::vector<std::string> names;
        for (T value : values) names.push_back(REnum::Name(value));
        int index = Random::Range(0, static_cast<int>(names.size()));
        return REnum::Parse<T>(names[static_cast<std::size_t>(index)]);
    }
}

template <class T> std::string Utils::ItemText(const T& item) {
    if constexpr (std::is_same_v<T, float>) {
        return FloatToText(item);
    } else if constexpr (std::is_same_v<T, double>) {
        return DoubleToText(item);
    } else if constexpr (std::is_enum_v<T>) {
        return REnum::Name(item);
    } else if constexpr (std::is_convertible_v<const T&, std::string>) {
        return std::string(item);
    } else {
        std::ostringstream out;
        out << item;
        return out.str();
    }
}

template <class T> void Utils::PrintList(const std::vector<T>& list, const std::string& separator) {
    if (list.empty()) {
        Log::Info("LIST IS EMPTY!");
        return;
    }
    std::string line;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) line += separator;
        line += ItemText(list[i]);
    }
    Log::Info(line);
}
