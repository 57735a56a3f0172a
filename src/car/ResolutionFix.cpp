#include "car/ResolutionFix.h"

#include "platform/input.h"
#include "platform/rendering.h"

void ResolutionFix::OnCreate() { _camera = GetComponent<Camera>(); }

void ResolutionFix::OnStart() {
    if (!_camera || Screen::Width() <= 0) return;
    float r = static_cast<float>(Screen::Height()) / static_cast<float>(Screen::Width());
    float fov = _defaultfocalL2 + (_defaultfocalL1 - _defaultfocalL2) * (r - _defaultRatio2) / (_defaultRatio1 - _defaultRatio2);
    _camera->SetFieldOfView(fov);
}
