/*
 * Fits the field of view once at the start, then again when the screen size differs from the last
 * fitted one.
 */
#include "car/ResolutionFix.h"

#include "platform/input.h"
#include "platform/rendering.h"

void ResolutionFix::OnCreate() { _camera = GetComponent<Camera>(); }

void ResolutionFix::OnStart() { Apply(); }

void ResolutionFix::OnFrame() {
    Camera* camera = _camera.Get();
    if (!camera || (Screen::Width() == _fittedWidth && Screen::Height() == _fittedHeight)) return;
    if (camera->FieldOfView() != _fittedFieldOfView) return;
    Apply();
}

void ResolutionFix::Apply() {
    Camera* camera = _camera.Get();
    if (!camera || Screen::Width() <= 0) return;
    float r = static_cast<float>(Screen::Height()) / static_cast<float>(Screen::Width());
    // A straight line through two reference shapes: ratio 1.334 gives 50 and 2.1642 gives 36.8228,
    // so 1920 / 1080 gives about 43.
    float fov = _defaultfocalL2 + (_defaultfocalL1 - _defaultfocalL2) * (r - _defaultRatio2) / (_defaultRatio1 - _defaultRatio2);
    camera->SetFieldOfView(fov);
    _fittedWidth = Screen::Width();
    _fittedHeight = Screen::Height();
    // Read back from the camera, so OnFrame's exact comparison uses the value the camera reports.
    _fittedFieldOfView = camera->FieldOfView();
}
