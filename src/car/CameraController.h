// The camera rig: follows the main car at the offset measured at the start of the level, backs
// off one step per trailing car and comes in again for each one removed.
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
    float _targetPosX = 0, _targetPosY = 0, _targetPosZ = 0;
};
