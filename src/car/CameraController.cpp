/*
 * Eases the camera rig towards the player's position minus a stored offset on every physics step.
 * Backing off and coming in tween the offsets rather than the rig, so following continues during a
 * glide. EndGame switches following off and tweens the rig itself to its final place.
 */
#include "car/CameraController.h"

#include "platform/rendering.h"
#include "platform/time.h"
#include "platform/tween.h"
#include "ui/UIeffects.h"

void CameraController::OnStart() {
    if (!_playerTransfotm) return;
    // Player minus camera, so a camera above the player has a negative y offset, and lowering that
    // offset raises the rig.
    Vec3 d = _playerTransfotm->Position() - GetTransform().Position();
    _offsetX = _startOffsetX = d.x;
    _offsetY = _startOffsetY = d.y;
    _offsetZ = _startOffsetZ = d.z;
}

void CameraController::OnFrame() {
    if (!increaseOfssets) return;
    increaseOfssets = false;
    IncreaseOffsets();
}

void CameraController::OnPhysicsStep() {
    if (!_playerTransfotm || !_needToFallowPlayer) return;
    float dt = Time::DeltaTime();
    Vec3 car = _playerTransfotm->Position();
    Vec3 p = GetTransform().Position();
    // Each axis closes its own share of the gap: at a 0.02 s step, 6% sideways, 2% in height and
    // 30% along the road. The clamp prevents overshoot on long steps.
    p.x = p.x + ((car.x - _offsetX) - p.x) * math::Clamp01(3.0f * dt);
    p.y = p.y + ((car.y - _offsetY) - p.y) * math::Clamp01(dt);
    p.z = p.z + ((car.z - _offsetZ) - p.z) * math::Clamp01(15.0f * dt);
    _targetPosX = p.x;
    _targetPosY = p.y;
    _targetPosZ = p.z;
    GetTransform().SetPosition(p);
}

void CameraController::GlideOffsets(float toZ, float toY) {
    Tween::Float([this] { return _offsetZ; }, [this](float v) { _offsetZ = v; }, toZ, 1.0f, this);
    Tween::Float([this] { return _offsetY; }, [this](float v) { _offsetY = v; }, toY, 1.0f, this);
}

// Cars beyond the farthest step are counted, so the rig comes in again only once the chain is
// back under it.
void CameraController::IncreaseOffsets() {
    if (++_stepsBack > kMostStepsBack) return;
    GlideOffsets(_offsetZ + 1, _offsetY - 1);
}

void CameraController::DecreaseOffsets() {
    // Compares the count before lowering it: from 17 to 16 nothing moves, from 16 to 15 the rig
    // comes in one step.
    if (_stepsBack-- > kMostStepsBack) return;
    GlideOffsets(_offsetZ - 1, _offsetY + 1);
}

void CameraController::ReturnOffSets() {
    _stepsBack = 0;
    GlideOffsets(_startOffsetZ, _startOffsetY);
}

void CameraController::EndGame(Transform* looakAt) {
    // Otherwise the physics step would keep pulling the rig back to the player against the tweens
    // below.
    _needToFallowPlayer = false;
    if (Camera* main = Camera::Main()) main->SetFieldOfView(90);
    if (!_endCameraTransform || !looakAt) return;
    Vec3 spot = _endCameraTransform->Position();
    // A helper placed at the final spot works out the end rotation, aimed two units above the
    // target along its own up axis.
    SceneObject* helper = SceneObject::Create("hlper");
    helper->GetTransform().SetPosition(spot);
    helper->GetTransform().LookAt(looakAt->Position() + looakAt->Up() * 2.0f, Vec3(0, 1, 0));
    Tween::Position(GetTransform(), spot, 1.0f);
    Tween::Rotation(GetTransform(), helper->GetTransform().Rotation(), 1.0f);
}

void CameraController::FireConfitti() {
    if (auto* effects = Owner().GetComponentInChildren<UIeffects>(true)) effects->FireConfeti();
}
