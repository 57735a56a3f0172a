/*
 * Times each press for single taps and counts presses for double taps; the two detectors share no
 * state.
 */
#include "car/UserInputHandler.h"

#include "platform/input.h"
#include "platform/time.h"
#include "toolkit/Mediator.h"
#include "toolkit/SingleClickCommand.h"

void UserInputHandler::OnFrame() {
    OneTapHandle();
    DoubleTapHandle();
}

void UserInputHandler::OneTapHandle() {
    if (Input::PointerPressed()) _timer = 0;
    if (Input::PointerHeld()) _timer += Time::DeltaTime();
    if (Input::PointerReleased()) _elapsedTime = _timer;
    // Infinity means no tap is waiting. A 0.1 s press passes the 0.15 s limit and publishes once;
    // a 0.3 s press does not.
    if (_elapsedTime <= _thresholdOneTap) {
        Mediator::Publish(SingleClickCommand());
        _elapsedTime = std::numeric_limits<float>::infinity();
    }
}

void UserInputHandler::DoubleTapHandle() {
    float now = Time::GameTime();
    if (Input::PointerPressed()) {
        _clicked += 1;
        if (_clicked == 1) _clickTime = now;
    }
    if (_clicked > 1 && now - _clickTime < _thresholdDoubleTap) {
        _clicked = 0;
        _clickTime = 0;
        return;
    }
    // A first press with no second one inside 0.4 s is forgotten here.
    if (_clicked > 2 || now - _clickTime > _thresholdDoubleTap) _clicked = 0;
}
