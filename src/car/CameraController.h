// The camera rig: follows the main car at the offset measured at the start of the level, backs
// off one step per trailing car and comes in again for each one removed. Past sixteen cars it
// backs off no further: each step is one back and one up while the view looks down far less
// steeply, so the main car would sink off the bottom of the screen and into the fog.
#pragma once

#include "platform/scene_object.h"

class CameraController : public Behaviour {
public:
    void IncreaseOffsets();
    void DecreaseOffsets();
    void ReturnOffSets();
    void EndGame(Transform* looakAt);
    void FireConfitti();

    Vec3 Offsets() const { return Vec3(_offsetX, _offsetY, _offsetZ); }
    Vec3 StartOffsets() const { return Vec3(_startOffsetX, _startOffsetY, _startOffsetZ); }
    // The farthest the rig backs off, in steps of one trailing car.
    static constexpr int kMostStepsBack = 16;

    // Set by the level's scene builder.
    Ref<Transform> _playerTransfotm;
    Ref<Transform> _endCameraTransform;
    bool increaseOfssets = false;

protected:
    void OnStart() override;
    void OnFrame() override;
    void OnPhysicsStep() override;

private:
    void GlideOffsets(float toZ, float toY);

    float _offsetZ = 0, _offsetX = 0, _offsetY = 0;
    float _startOffsetZ = 0, _startOffsetX = 0, _startOffsetY = 0;
    bool _needToFallowPlayer = true;
    int _stepsBack = 0;  // trailing cars counted since the start or the last return
    float _targetPosX = 0, _targetPosY = 0, _targetPosZ = 0;
};
