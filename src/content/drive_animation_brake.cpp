#include "content/drive_animation_brake.h"

#include <algorithm>
#include <cmath>

#include "car/CarMovement.h"
#include "flow/GameMonitor.h"
#include "platform/animation.h"
#include "platform/time.h"

void DriveAnimationBrake::OnStart() {
    Animator* animator = GetComponent<Animator>();
    animator_ = animator;
    if (animator) drivingSpeed_ = animator->speed;
    // The main car drives itself; a trailing car drives as long as the main car does.
    CarMovement* movement = GetComponent<CarMovement>();
    if (!movement) movement = SceneObject::FindFirstObjectOfType<CarMovement>();
    movement_ = movement;
    followsMovement_ = movement != nullptr;
}

bool DriveAnimationBrake::Drives() const {
    GameMonitor* monitor = GameMonitor::Instance();
    if (monitor && monitor->IsGameEnded()) return false;
    CarMovement* movement = movement_.Get();
    if (!movement) return !followsMovement_;
    return movement->Interactable();
}

void DriveAnimationBrake::OnFrame() {
    Animator* animator = animator_.Get();
    if (!animator) return;
    if (Drives()) {
        if (braking_ || settled_) animator->speed = drivingSpeed_;
        braking_ = settled_ = false;
        return;
    }
    if (settled_) return;
    float now = animator->NormalizedTime();
    if (!braking_) {
        braking_ = true;
        target_ = std::ceil(now / kRestEvery) * kRestEvery;
        if (target_ - now < kLeastSpinDown) target_ += kRestEvery;
        float from = std::max(animator->speed, 0.01f);
        // Even deceleration from the present speed to rest, exactly at the target.
        deceleration_ = from * from / (2.0f * (target_ - now));
    }
    float dt = Time::DeltaTime();
    if (dt <= 0.0f) return;
    float left = target_ - now;
    if (left <= 1e-4f) {
        // Exactly on the resting moment, whatever rounding the steps left.
        animator->Play(animator->CurrentState(), Animator::kBaseLayer, target_);
        animator->speed = 0.0f;
        settled_ = true;
        return;
    }
    // The speed that stops in what is left, but never past the target within this frame.
    animator->speed = std::min(std::sqrt(2.0f * deceleration_ * left), left / dt);
}
