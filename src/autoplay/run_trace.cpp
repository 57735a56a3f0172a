/*
 * Builds a CSV trace in memory, one row for each polled frame on which the main car exists and its
 * movement is interactable. Other frames add no row, so frame numbers can jump. Nothing reaches
 * the disk until Save writes the header and all the rows together.
 */
#include "autoplay/run_trace.h"

#include <limits>

#include "assembly/CarCompositor.h"
#include "autoplay/autopilot.h"
#include "car/CarMovement.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/text.h"
#include "track/ObstacleAbstract.h"
#include "track/ObstacleCylinder.h"
#include "track/TrackHazard.h"

void RunTrace::Poll(long long frame, std::vector<InputEvent>&) {
    CarCompositor* car = FindMainCar();
    if (!car) return;
    auto* movement = car->GetComponent<CarMovement>();
    if (!movement || !movement->Interactable()) return;
    const Vec3 p = car->GetTransform().Position();
    // The obstacle whose middle is nearest ahead of the car's front, or beside it.
    float ahead = std::numeric_limits<float>::max(), x = 0;
    SceneObject::ForEachLoadedObject([&](SceneObject& o) {
        if (!o.ActiveInHierarchy() || o.IsPendingRemoval()) return;
        if (!o.GetComponent<ObstacleAbstract>() && !o.GetComponent<ObstacleCylinder>() && !o.GetComponent<TrackHazard>()) return;
        Vec3 q = o.GetTransform().Position();
        float dz = q.z - p.z;
        // An obstacle up to one unit behind still counts, so the logged distance can be negative:
        // with obstacles at -0.5 and 12, the one at -0.5 is kept.
        if (dz < -1.0f || dz >= ahead) return;
        ahead = dz;
        x = q.x;
    });
    const bool seen = ahead != std::numeric_limits<float>::max();
    // With no obstacle found the last two fields stay empty but their commas remain, so the row
    // still has seven columns.
    text_ += std::to_string(frame) + "," + (Input::PointerHeld() ? "1" : "0") + "," + FloatToText(Input::PointerPosition().x) +
             "," + FloatToText(p.x) + "," + FloatToText(p.z) + "," + (seen ? FloatToText(ahead) : "") + "," +
             (seen ? FloatToText(x) : "") + "\n";
}

bool RunTrace::Save(const std::string& path, std::string& error) const {
    std::string why;
    if (Files::WriteAtomic(path, text_, &why)) return true;
    error = "--trace: " + path + ": " + why;
    return false;
}
