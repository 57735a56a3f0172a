// Sets the camera's field of view from the screen's shape, so that the road fills tall and
// wide screens alike.
#pragma once

#include "platform/scene_object.h"

class Camera;

class ResolutionFix : public Behaviour {
protected:
    void OnCreate() override;
    void OnStart() override;

private:
    float _defaultRatio1 = 2.1642f;
    float _defaultRatio2 = 1.334f;
    float _defaultfocalL1 = 36.8228f;
    float _defaultfocalL2 = 50;
    Ref<Camera> _camera;
};
