// Recognises short taps of the pointer and publishes one SingleClickCommand per tap; it also
// recognises double taps, which only reset the detector.
#pragma once

#include <limits>

#include "platform/scene_object.h"

class UserInputHandler : public Behaviour {
protected:
    void OnFrame() override;

private:
    void OneTapHandle();
    void DoubleTapHandle();

    float _timer = 0;
    float _elapsedTime = std::numeric_limits<float>::infinity();
    float _thresholdOneTap = 0.15f;
    float _thresholdDoubleTap = 0.4f;
    float _clicked = 0;
    float _clickTime = 0;
};
