// Drives the main car forward each physics step and follows the player's drag sideways,
// within the road borders. The arrow keys (and A and D) steer the same way, as a drag that
// moves at a steady speed while the key is held.
#pragma once

#include "platform/scene_object.h"

class CarMovement : public Behaviour {
public:
    bool Interactable() const { return _interactable; }
    void SetInteractable(bool value) { _interactable = value; }
    // -1 or +1 while a steering key moves the car left or right this frame, else 0.
    int KeySteeringDirection() const { return _keySteering ? _keyDirection : 0; }

protected:
    void OnPhysicsStep() override;
    void OnFrame() override;

private:
    bool Stopped() const;
    void Move();
    void SteerByKeys();
    // Eases the car towards targetX as a drag does.
    void Follow(float targetX);

    float _xBorder = 1.85f;
    float _xCenterOfTouch = 0;
    float _startXpos = 0;
    float _leftBorder = 0;
    float _rigthBorder = 0;
    bool _interactable = true;
    float _forwardSpeed = 0.2f;
    // Where the held key has taken the car's target so far; none while no steering key is held.
    bool _keySteering = false;
    int _keyDirection = 0;
    float _keyTargetX = 0;
};
