/*
 * Folds input events, one at a time, into the state the game reads for a frame. BeginFrame has to
 * run before a frame's events: it drops what lasts one frame (presses, releases, motion, wheel),
 * while held keys, the held pointer, its position and a quit request carry over. Apply then
 * derives presses and releases by comparing an event with what was held before it.
 */
#include "engine/input_state.h"

#include <cstring>

void InputState::BeginFrame() {
    pointerPressed = false;
    pointerReleased = false;
    pointerDelta = {0, 0};
    wheel = 0;
    quitShortcut = false;
    focusLost = false;
    keyPressed.fill(false);
    keyReleased.fill(false);
}

void InputState::ReleaseKey(size_t i) {
    if (keyDown[i]) keyReleased[i] = true;
    keyDown[i] = false;
}

void InputState::Apply(const InputEvent& e) {
    auto move = [&](Vec2 p) {
        // The first position has nothing to be measured from, so it adds no motion. Later moves
        // add up: x going 10, 14, 11 gives 4 - 3 = 1.
        if (pointerKnown_) pointerDelta += p - pointerPosition;
        pointerPosition = p;
        pointerKnown_ = true;
    };
    switch (e.type) {
        case InputEvent::Type::PointerDown:
            move(e.position);
            if (!pointerDown) pointerPressed = true;
            pointerDown = true;
            break;
        case InputEvent::Type::PointerMove:
            move(e.position);
            break;
        case InputEvent::Type::PointerUp:
            move(e.position);
            if (pointerDown) pointerReleased = true;
            pointerDown = false;
            break;
        case InputEvent::Type::KeyDown: {
            auto i = static_cast<size_t>(e.key);
            if (i >= keyDown.size()) break;
            // A repeated KeyDown of a held key is not a new press.
            if (!keyDown[i]) keyPressed[i] = true;
            keyDown[i] = true;
            // Ctrl must already be down when Q arrives.
            if (e.key == Key::Q && keyDown[static_cast<size_t>(Key::Ctrl)]) quitShortcut = true;
            break;
        }
        case InputEvent::Type::KeyUp: {
            auto i = static_cast<size_t>(e.key);
            if (i < keyDown.size()) ReleaseKey(i);
            break;
        }
        case InputEvent::Type::Quit:
            quitRequested = true;
            break;
        case InputEvent::Type::Wheel:
            wheel += e.position.y;
            break;
        case InputEvent::Type::FocusLost:
            if (hasFocus) focusLost = true;
            hasFocus = false;
            // Key releases made in another window may not arrive here, so held keys are released
            // now rather than staying stuck.
            for (size_t i = 0; i < keyDown.size(); ++i) ReleaseKey(i);
            break;
        case InputEvent::Type::FocusGained:
            hasFocus = true;
            break;
    }
}
