// Player input as the game reads it: the primary pointer, the "Mouse X" axis, keys and the
// screen size. Pointer positions are pixels with the origin at the bottom left.
#pragma once

#include <string>

#include "platform/math.h"

enum class Key {
    Unknown,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Space, Escape, Return, Backspace, Tab, Left, Right, Up, Down, F1, F12,
    Ctrl, Shift,  // either of the two
    Count
};

// "Space", "W", "Escape"… as written in scripted input files.
Key KeyFromName(const std::string& name);
const char* KeyName(Key key);

class Input {
public:
    static bool PointerPressed();   // went down this frame
    static bool PointerHeld();      // is down (true on the press frame too)
    static bool PointerReleased();  // went up this frame
    static Vec2 PointerPosition();
    static Vec2 PointerDelta();     // movement this frame, pixels
    // "Mouse X": this frame's horizontal pointer movement in pixels × 0.1.
    static float GetAxis(const std::string& name);
    static bool KeyPressed(Key key);
    static bool KeyHeld(Key key);
    static bool KeyReleased(Key key);
    // The window lost the player's attention this frame: another window took the focus, or it was
    // minimised or hidden (in the page: the tab hidden, the page left or the window blurred).
    // Keys held then count as released, since their release may never reach the window.
    static bool FocusLost();
    // The window has the player's attention (true until told otherwise).
    static bool HasFocus();
};

class Screen {
public:
    static int Width();
    static int Height();
    // Screen pixels per point (a CSS pixel in a page, a window point on the desktop): a control a
    // finger must hit and a text a player must read are sized in points.
    static float PixelsPerPoint();
    // The part of the screen nothing of the system or the ads covers (pixels, origin bottom left):
    // the whole screen less the device's own edges (a notch, the home bar) and a shown banner.
    // Set by the canvas layout at the start of each frame.
    static Rect SafeArea();
};
