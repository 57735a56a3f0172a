#include "toolkit/Utils.h"

#include <cmath>
#include <limits>

#include "platform/layers.h"
#include "platform/scene_object.h"
#include "platform/time.h"

std::vector<int> Utils::DivideIntNumberToPieces(int number, const std::vector<ChancedPair<int>>& chances) {
    std::vector<int> pieces;
    while (number > 0) {
        int a = GetRandomObject(chances);
        // A draw of nothing would never use the number up: stop instead of spinning for ever.
        if (a <= 0) {
            Log::Error("DivideIntNumberToPieces: drew " + std::to_string(a) + " with " + std::to_string(number) +
                       " left; the chances need positive values");
            break;
        }
        pieces.push_back(a <= number ? a : number);
        number -= a;
    }
    return pieces;
}

SceneObject* Utils::GetNearestObjectToPoint(Vec3 point, std::vector<Ref<SceneObject>>* objects) {
    if (!objects) return nullptr;
    if (objects->empty()) {
        Log::Info("OBJECT LIST TO FIND NEAREST IS EMPTY!");
        return nullptr;
    }
    SceneObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < objects->size();) {
        SceneObject* candidate = (*objects)[i].Get();
        if (!candidate) {
            objects->erase(objects->begin() + static_cast<std::ptrdiff_t>(i));
            Log::Info("Some of objects in list are null");
            continue;
        }
        float d = math::SqrDistance(candidate->GetTransform().Position(), point);
        if (d < bestDistance) {
            bestDistance = d;
            best = candidate;
        }
        ++i;
    }
    return best;
}

std::optional<std::vector<Ref<SceneObject>>> Utils::GetObjectsInRadius(Vec3 center,
                                                                      const std::vector<Ref<SceneObject>>& objects,
                                                                      float radius) {
    if (objects.empty()) {
        Log::Info("OBJECT LIST TO FIND NEAREST IS EMPTY!");
        return std::nullopt;
    }
    std::vector<Ref<SceneObject>> inside;
    for (const Ref<SceneObject>& entry : objects) {
        // A missing entry has no position; it cannot be inside.
        if (!entry) continue;
        if (math::SqrDistance(entry->GetTransform().Position(), center) < radius * radius) inside.push_back(entry);
    }
    return inside;
}

SceneObject* Utils::GetNearestObjectInRadius(Vec3 center, const std::vector<Ref<SceneObject>>& objects, float radius) {
    auto inside = GetObjectsInRadius(center, objects, radius);
    if (!inside) return nullptr;
    return GetNearestObjectToPoint(center, &*inside);
}

Vec3 Utils::GetGeometicCenterOfObjects(const std::vector<Ref<SceneObject>>& objects) {
    if (objects.empty()) {
        Log::Info("LIST IS EMPTY");
        return Vec3(0, 0, 0);
    }
    // Missing entries have no position and are left out; the first living one seeds the box.
    std::size_t first = 0;
    while (first < objects.size() && !objects[first]) ++first;
    if (first == objects.size()) return Vec3(0, 0, 0);
    Vec3 seed = objects[first]->GetTransform().Position();
    if (objects.size() == 1) return seed;
    Vec3 lo = seed, hi = seed;
    for (std::size_t i = first; i < objects.size(); ++i) {
        SceneObject* o = objects[i].Get();
        if (!o || !o->ActiveSelf()) continue;
        Vec3 p = o->GetTransform().Position();
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return (lo + hi) * 0.5f;
}

std::vector<Transform*> Utils::GetAllChildren(Transform& parent) {
    return std::vector<Transform*>(parent.Children().begin(), parent.Children().end());
}

void Utils::SetLayer(Transform& transform, const std::string& layer) {
    int number = GetLayerInt(layer);
    if (number < 0) {
        Log::Error("SetLayer: no layer is named '" + layer + "'");
        return;
    }
    transform.Owner().SetLayer(number);
}

int Utils::GetLayerInt(const std::string& layer) { return ::Layers::NameToLayer(layer); }

RoutineWait<WaitKind::UnscaledSeconds> Utils::FrameDelay() {
    int milliseconds = static_cast<int>(std::trunc(Time::DeltaTime() * 1000.0f));
    return WaitRealMilliseconds(milliseconds);
}
