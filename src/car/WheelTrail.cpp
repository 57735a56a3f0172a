/*
 * Runs one endless routine per rear wheel. Each starts with the segment already under its wheel,
 * detaches it after a random wait, then waits again and attaches a new one at the same local
 * position.
 */
#include "car/WheelTrail.h"

#include "platform/random.h"
#include "platform/scenes.h"

void WheelTrail::OnStart() {
    if (!_trailWheelBackLTransform || !_trailWheelBackRTransform) return;
    _leftTrailLocalPos = _trailWheelBackLTransform->LocalPosition();
    _rightTrailLocalPos = _trailWheelBackRTransform->LocalPosition();
    _currentLeftTrail = &_trailWheelBackLTransform->Owner();
    _currentRightTrail = &_trailWheelBackRTransform->Owner();
    StartRoutine(TrailRoutine(_currentLeftTrail, _leftTrailLocalPos, _wheelBackLTransform));
    StartRoutine(TrailRoutine(_currentRightTrail, _rightTrailLocalPos, _wheelBackRTransform));
}

// The arguments are taken by value because the routine outlives the OnStart call that made it, and
// each wheel's routine keeps its own current segment.
Routine WheelTrail::TrailRoutine(Ref<SceneObject> current, Vec3 localPos, Ref<Transform> wheel) {
    while (true) {
        co_await WaitSeconds(Random::Range(0.2f, 0.5f));
        // Looked up again after the wait, as the segment may have been destroyed meanwhile.
        if (SceneObject* segment = current.Get()) {
            // Left at the top level of the scene: the segment stays where it is on the road.
            SceneObject* holder = SceneObject::Create("leftWheelTrail");
            // The holder must be in the car's own scene, so it is moved if it was created in
            // another.
            if (Scene* scene = Owner().GetScene(); scene && holder->GetScene() != scene) {
                Scenes::MoveObjectToScene(holder, scene);
            }
            segment->GetTransform().SetParent(&holder->GetTransform(), true);
            // Takes the segment, now its child, away with it after 3 seconds.
            Destroy(holder, 3.0f);
        }
        co_await WaitSeconds(Random::Range(0.2f, 0.5f));
        Transform* w = wheel.Get();
        // The routine ends for good once its wheel is gone.
        if (!w) co_return;
        current = Instantiate(_wheelTrailPrefab, w->TransformPoint(localPos), Quat(1, 0, 0, 0));
        if (current) current->GetTransform().SetParent(w, true);
    }
}
