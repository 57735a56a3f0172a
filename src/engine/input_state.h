// Input as collected for one frame from every source, and the sources' interface.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/input.h"

struct InputEvent {
    // Wheel: position.y holds the notches turned, positive away from the user (scrolls up).
    // FocusLost / FocusGained: the window lost or regained the player's attention (another window
    // focused, minimised, hidden; in the page a hidden tab or a blurred window).
    enum class Type { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, Quit, Wheel, FocusLost, FocusGained };
    Type type;
    Vec2 position{0, 0};  // pixels, origin bottom left
    Key key = Key::Unknown;
};

// Something that produces input for a frame: the window, a script, the autopilot.
class InputSource {
public:
    virtual ~InputSource() = default;
    virtual void Poll(long long frame, std::vector<InputEvent>& out) = 0;
};

// Sees every frame's input as the loop applies it, whatever its source: a run being recorded.
class InputRecorder {
public:
    virtual ~InputRecorder() = default;
    // Before the frame's events, with the frame time and screen size the frame runs with.
    virtual void FrameBegins(long long frame, float unscaledDelta, int screenWidth, int screenHeight) = 0;
    virtual void EventApplied(long long frame, const InputEvent& event) = 0;
};

class InputState {
public:
    void BeginFrame();
    void Apply(const InputEvent& event);

    bool pointerDown = false;
    bool pointerPressed = false;
    bool pointerReleased = false;
    Vec2 pointerPosition{0, 0};
    Vec2 pointerDelta{0, 0};
    bool quitRequested = false;
    // Ctrl+Q went down this frame: the program's own quit shortcut, where it can quit.
    bool quitShortcut = false;
    bool hasFocus = true;
    bool focusLost = false;  // this frame
    float wheel = 0;  // notches this frame; canvas scroll areas under the pointer follow it
    std::array<bool, static_cast<size_t>(Key::Count)> keyDown{};
    std::array<bool, static_cast<size_t>(Key::Count)> keyPressed{};
    std::array<bool, static_cast<size_t>(Key::Count)> keyReleased{};

private:
    void ReleaseKey(size_t index);
    bool pointerKnown_ = false;
};
