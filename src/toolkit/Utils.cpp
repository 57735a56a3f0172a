/*
 * Stateless helpers apart from the debug line sink. The radius search filters a list into a new
 * one, and the nearest-in-radius search feeds that result to the plain nearest search. The mesh
 * helpers all end in SetMeshObjMesh, and both layer helpers share one name lookup. Bad input is
 * mostly logged and answered with null, nothing or no change instead of an exception.
 */
#include "toolkit/Utils.h"

#include <cmath>
#include <limits>

#include "platform/layers.h"
#include "platform/rendering.h"
#include "platform/scene_object.h"
#include "platform/time.h"

// For 10 with draws of 4, 4 and 4 the pieces are 4, 4 and 2, and number ends at -2, which stops
// the loop. The pieces add up to the input unless a draw of 0 or less ends it early. An empty
// chances list draws 0 and so takes that early exit.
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
            // Erasing moves the next entry into slot i, so the index must not advance here or that
            // entry would be skipped.
            objects->erase(objects->begin() + static_cast<std::ptrdiff_t>(i));
            Log::Info("Some of objects in list are null");
            continue;
        }
        float d = math::SqrDistance(candidate->GetTransform().Position(), point);
        // Squared distances order the same way as real ones and need no root. The strict
        // comparison keeps the earlier entry on a tie.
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
        // Compared as squares: an object exactly 3 away with radius 3 gives 9 < 9 and is left out.
        if (math::SqrDistance(entry->GetTransform().Position(), center) < radius * radius) inside.push_back(entry);
    }
    return inside;
}

SceneObject* Utils::GetNearestObjectInRadius(Vec3 center, const std::vector<Ref<SceneObject>>& objects, float radius) {
    auto inside = GetObjectsInRadius(center, objects, radius);
    if (!inside) return nullptr;
    // The search prunes the list it is given; here that is the local result, so the caller's list
    // stays as it was.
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
    // Seeding both corners with the first living entry makes it count even when it is inactive, as
    // the loop skips inactive ones.
    Vec3 lo = seed, hi = seed;
    for (std::size_t i = first; i < objects.size(); ++i) {
        SceneObject* o = objects[i].Get();
        if (!o || !o->ActiveSelf()) continue;
        Vec3 p = o->GetTransform().Position();
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // With x positions 0, 1 and 10 this gives 5, where the mean would be about 3.67.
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

// The leading :: picks the platform's Layers; without it the name would mean the enumeration
// nested in Utils.
int Utils::GetLayerInt(const std::string& layer) { return ::Layers::NameToLayer(layer); }

RoutineWait<WaitKind::UnscaledSeconds> Utils::FrameDelay() {
    // Truncated, so a frame of 16.7 ms waits 16, and one shorter than a millisecond waits 0.
    int milliseconds = static_cast<int>(std::trunc(Time::DeltaTime() * 1000.0f));
    return WaitRealMilliseconds(milliseconds);
}

void Utils::SetMeshObjMesh(SceneObject& objToSetMesh, SharedMesh mesh) {
    MeshHolder* holder = objToSetMesh.GetComponent<MeshHolder>();
    if (!holder) {
        Log::Info("Object '" + objToSetMesh.Name() + "' to set the mesh on has no mesh holder");
        return;
    }
    holder->SetMesh(std::move(mesh));
}

void Utils::Ex(SceneObject& objToSetMesh, SharedMesh mesh) { SetMeshObjMesh(objToSetMesh, std::move(mesh)); }

void Utils::SetMeshObjObj(SceneObject& objToSetMesh, SceneObject& objDonor) {
    MeshHolder* donor = objDonor.GetComponent<MeshHolder>();
    if (!donor || !donor->GetMesh()) {
        Log::Info("Donor object '" + objDonor.Name() + "' has no mesh holder with a mesh");
        return;
    }
    SetMeshObjMesh(objToSetMesh, donor->GetMesh());
}

void Utils::DrawLine(Vec3 p1, Vec3 p2, float width) {
    // The number of parallel lines: a width of 0.5 gives 1, 2.5 gives 3, and 0 or less draws
    // nothing. A single line needs no camera.
    int n = static_cast<int>(std::ceil(width));
    auto draw = [](Vec3 from, Vec3 to) {
        if (_debugLineSink) _debugLineSink(from, to);
    };
    if (n == 1) {
        draw(p1, p2);
        return;
    }
    if (n <= 0) return;
    Camera* camera = Camera::Main();
    if (!camera) {
        Log::Error("DrawLine: there is no current camera to draw a thick line for");
        return;
    }
    Vec3 d = glm::normalize(p2 - p1);
    Vec3 c = glm::normalize(camera->GetTransform().Position() - p1);
    Vec3 side = glm::cross(d, c);
    for (int i = 0; i < n; ++i) {
        // The factor runs from -0.5 to 0.5: with n = 3 it is -0.5, 0 and 0.5, so the outer lines
        // lie width apart when side has length 1. The early return for n == 1 keeps the divisor n
        // - 1 from being zero.
        Vec3 offset = side * width * (static_cast<float>(i) / static_cast<float>(n - 1) - 0.5f);
        draw(p1 + offset, p2 + offset);
    }
}
