// Dashed marks behind the rear wheels: a segment rides under each wheel for a short random
// time, is left on the road to fade, and after a short gap a new one starts.
#pragma once

#include "platform/routine.h"
#include "platform/scene_object.h"
#include "platform/templates.h"

class WheelTrail : public Behaviour {
public:
    // Set by the car's template.
    Template _wheelTrailPrefab;
    Ref<Transform> _wheelBackLTransform;
    Ref<Transform> _wheelBackRTransform;
    Ref<Transform> _trailWheelBackLTransform;
    Ref<Transform> _trailWheelBackRTransform;

protected:
    void OnStart() override;

private:
    Routine TrailRoutine(Ref<SceneObject> current, Vec3 localPos, Ref<Transform> wheel);

    Vec3 _leftTrailLocalPos{0, 0, 0};
    Vec3 _rightTrailLocalPos{0, 0, 0};
    Ref<SceneObject> _currentLeftTrail;
    Ref<SceneObject> _currentRightTrail;
};
