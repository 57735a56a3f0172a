// Sets the camera's field of view from the screen's shape, so that the road fills tall and
// wide screens alike. It sets it again whenever the screen changes shape (a resized window, a
// turned phone), as long as nothing else has set the field of view since (the end-of-level move).
#pragma once

#include "platform/scene_object.h"

class Camera;

class ResolutionFix : public Behaviour {
protected:
    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;

private:
    void Apply();
    float _defaultRatio1 = 2.1642f;
    float _defaultRatio2 = 1.334f;
    float _defaultfocalL1 = 36.8228f;
    float _defaultfocalL2 = 50;
    Ref<Camera> _camera;
    // The screen the field of view was last fitted to, and the value it was given.
    int _fittedWidth = 0, _fittedHeight = 0;
    float _fittedFieldOfView = 0;
};
