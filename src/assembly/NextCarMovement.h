// Keeps a trailing car at its spawn distance behind the car ahead, facing it.
#pragma once

#include "platform/scene_object.h"

class NextCarMovement : public Behaviour {
public:
    void CalculateTargetPos(Transform* prevCarTr);

protected:
    void OnPhysicsStep() override;

private:
    Ref<Transform> _targetToMoveTransform;
    float _offsetZ = 0;
    Vec3 _targetPos{0, 0, 0};
};
