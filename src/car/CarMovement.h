// Drives the main car forward each physics step and follows the player's drag sideways,
// within the road borders.
#pragma once

#include "platform/scene_object.h"

class CarMovement : public Behaviour {
public:
    bool Interactable() const { return _interactable; }
    void SetInteractable(bool value) { _interactable = value; }

protected:
    void OnPhysicsStep() override;
    void OnFrame() override;

private:
    bool Stopped() const;
    void Move();

    float _xBorder = 1.85f;
    float _xCenterOfTouch = 0;
    float _startXpos = 0;
    float _leftBorder = 0;
    float _rigthBorder = 0;
    bool _interactable = true;
    float _forwardSpeed = 0.2f;
};
