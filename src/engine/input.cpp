/*
 * Answers the game's questions about keys, pointer and screen by asking the current engine when
 * called, so an answer reflects the events applied so far. Nothing is kept here but the table of
 * key names, which KeyFromName and KeyName use in opposite directions without needing an engine.
 */
#include "platform/input.h"

#include "engine/canvas/canvas_system.h"
#include "engine/engine.h"

namespace {
// Indexed by the value of Key, so the names must stand in the enum's order. The assert below
// catches a missing or extra name but not two swapped ones.
const char* const kKeyNames[] = {
    "Unknown", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R",
    "S", "T", "U", "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "Space", "Escape", "Return", "Backspace", "Tab", "Left", "Right", "Up", "Down", "F1", "F12", "Ctrl", "Shift"};
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == static_cast<size_t>(Key::Count));

const InputState& State() { return Engine::Current().GetInput(); }
size_t Index(Key key) { return static_cast<size_t>(key); }
}  // namespace

// Names match exactly, apart from single small letters: "space" gives Unknown.
Key KeyFromName(const std::string& name) {
    for (size_t i = 1; i < static_cast<size_t>(Key::Count); ++i) {
        if (name == kKeyNames[i]) return static_cast<Key>(i);
    }
    // Relies on A to Z being consecutive in Key: "c" is A + 2, which is C.
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return static_cast<Key>(Index(Key::A) + (name[0] - 'a'));
    return Key::Unknown;
}

const char* KeyName(Key key) {
    size_t i = Index(key);
    return i < static_cast<size_t>(Key::Count) ? kKeyNames[i] : "Unknown";
}

bool Input::PointerPressed() { return State().pointerPressed; }
// A press and release within one frame leave pointerDown false, so pointerPressed is asked too and
// such a tap counts as held for that frame.
bool Input::PointerHeld() { return State().pointerDown || State().pointerPressed; }
bool Input::PointerReleased() { return State().pointerReleased; }
Vec2 Input::PointerPosition() { return State().pointerPosition; }
Vec2 Input::PointerDelta() { return State().pointerDelta; }

float Input::GetAxis(const std::string& name) {
    // Pixels moved this frame times 0.1, not scaled by frame time: 30 pixels give 3.
    if (name == "Mouse X") return State().pointerDelta.x * 0.1f;
    if (name == "Mouse Y") return State().pointerDelta.y * 0.1f;
    return 0.0f;
}

// The bound check makes a key value outside the enum read as not pressed.
bool Input::KeyPressed(Key key) { return Index(key) < State().keyPressed.size() && State().keyPressed[Index(key)]; }
bool Input::KeyHeld(Key key) { return Index(key) < State().keyDown.size() && State().keyDown[Index(key)]; }
bool Input::KeyReleased(Key key) { return Index(key) < State().keyReleased.size() && State().keyReleased[Index(key)]; }

bool Input::FocusLost() { return State().focusLost; }
bool Input::HasFocus() { return State().hasFocus; }

int Screen::Width() { return Engine::Current().ScreenWidth(); }
int Screen::Height() { return Engine::Current().ScreenHeight(); }
float Screen::PixelsPerPoint() { return Engine::Current().PixelsPerPoint(); }

Rect Screen::SafeArea() {
    Engine& engine = Engine::Current();
    if (auto* canvas = engine.FindSystem<CanvasSystem>()) return canvas->SafeArea();
    return {0, 0, static_cast<float>(engine.ScreenWidth()), static_cast<float>(engine.ScreenHeight())};
}
