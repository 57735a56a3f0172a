// Brings a car's drive animation to rest once the car no longer drives: at the finish, when
// the level has ended, or when the main car it follows is gone. The wheels spin down and the
// body comes to a level stop instead of rolling and bobbing on a car that stands still.
//
// The car's "Drive" clip is at rest (body level, wheels at a whole turn) every half of its
// length, so the animation slows to land on the next such moment rather than freezing mid-bob.
// When the car drives again the animation runs on at the speed it had.
#pragma once

#include "platform/scene_object.h"

class Animator;
class CarMovement;

class DriveAnimationBrake : public Behaviour {
public:
    // The share of the clip between two resting moments.
    static constexpr float kRestEvery = 0.5f;
    // The least share of the clip the spin-down covers, so even a stop right at a resting
    // moment winds down instead of cutting off.
    static constexpr float kLeastSpinDown = 0.15f;

    // True once the animation stands at rest.
    bool Settled() const { return settled_; }

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    bool Drives() const;

    Ref<Animator> animator_;
    Ref<CarMovement> movement_;
    bool followsMovement_ = false;  // a movement was found: its removal means the car stopped
    float drivingSpeed_ = 1.0f;
    bool braking_ = false;
    bool settled_ = false;
    float target_ = 0;         // normalized clip time to come to rest at
    float deceleration_ = 0;   // normalized clip time per second, per second
};
