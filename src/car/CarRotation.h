// Turns the main car about its vertical axis to lean into the drag.
#pragma once

#include "platform/scene_object.h"

class CarMovement;

class CarRotation : public Behaviour {
protected:
    void OnCreate() override;
    void OnFrame() override;

private:
    float _mosueAxis = 0;
    float _curretYangle = 180;
    bool _turnedByKeys = false;
    Ref<CarMovement> _movement;
};
