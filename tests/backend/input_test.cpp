// Window events become engine input: pixels from the bottom left, one pointer from mouse or
// the first finger, keys by name, and closing the window asks to quit.
#include <SDL.h>

#include "window_fixture.h"

namespace {

// Feeds a batch through SDL's own event queue and gives back what one Poll of the window makes of
// it. The window keeps its state between calls: which finger or button holds the pointer, and
// whether focus is lost. A test that calls this twice therefore goes on from where its first batch
// ended.
std::vector<InputEvent> PollAfter(SdlBackend& window, const std::vector<SDL_Event>& events) {
    std::vector<InputEvent> out;
    window.Poll(0, out);  // drop whatever the window itself queued
    out.clear();
    // Copied one by one because SDL_PushEvent wants a non-const pointer; SDL copies the event into
    // its queue, so the local may go.
    for (SDL_Event e : events) SDL_PushEvent(&e);
    window.Poll(0, out);
    return out;
}

// Positions are pixels counted down from the top, as SDL gives them. Motion and button events keep
// them in different members of the union, so the type decides which is filled; a motion ignores
// the button argument.
SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = button;
    }
    return e;
}

// Touch positions are fractions of the window from 0 to 1, not pixels, with y again counted from
// the top.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// Only the keycode is filled in, not the scancode, so a mapping has to go by keycode to pass.
SDL_Event KeyEvent(Uint32 type, SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

using T = InputEvent::Type;

TEST_F(WindowTest, MousePositionsAreFlippedToABottomLeftOrigin) {
    // The flip is kHeight - y with no extra 1: y = kHeight - 1 gives 1 and y = 0 gives kHeight.
    // The right press comes last, so counting it would add a fourth event.
    auto events = PollAfter(*window_, {Mouse(SDL_MOUSEBUTTONDOWN, 10, 20), Mouse(SDL_MOUSEMOTION, 50, kHeight - 1),
                                       Mouse(SDL_MOUSEBUTTONUP, 50, 0), Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT)});
    ASSERT_EQ(events.size(), 3u) << "the right button is not the pointer";
    EXPECT_EQ(events[0].type, T::PointerDown);
    EXPECT_EQ(events[0].position, Vec2(10, kHeight - 20));
    EXPECT_EQ(events[1].type, T::PointerMove);
    EXPECT_EQ(events[1].position, Vec2(50, 1));
    EXPECT_EQ(events[2].type, T::PointerUp);
    EXPECT_EQ(events[2].position, Vec2(50, kHeight));
}

TEST_F(WindowTest, WheelNotchesCountAwayFromTheUserAsPositive) {
    auto wheel = [](int y, Uint32 direction) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = y;
        e.wheel.direction = direction;
        return e;
    };
    // The notch count travels in position.y. SDL reverses the sign when the direction is flipped,
    // so 1 flipped must come out as -1.
    auto events = PollAfter(*window_, {wheel(2, SDL_MOUSEWHEEL_NORMAL), wheel(1, SDL_MOUSEWHEEL_FLIPPED),
                                       wheel(0, SDL_MOUSEWHEEL_NORMAL)});
    ASSERT_EQ(events.size(), 2u) << "a sideways-only turn is no notch";
    EXPECT_EQ(events[0].type, T::Wheel);
    EXPECT_EQ(events[0].position.y, 2);
    EXPECT_EQ(events[1].position.y, -1);
}

TEST_F(WindowTest, TheFirstFingerIsThePointerUntilItLifts) {
    // Finger 7 holds the pointer, so the press and move of 8 vanish. When 7 lifts, 8 does not
    // inherit the pointer though still down: its own lift is dropped too, and only its next press
    // counts. Seven events become four.
    auto events = PollAfter(*window_, {Finger(SDL_FINGERDOWN, 7, 0.25f, 0.25f), Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f),
                                       Finger(SDL_FINGERMOTION, 8, 0.8f, 0.8f), Finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f),
                                       Finger(SDL_FINGERUP, 7, 0.5f, 0.75f), Finger(SDL_FINGERUP, 8, 0.8f, 0.8f),
                                       Finger(SDL_FINGERDOWN, 8, 0.1f, 0.0f)});
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].type, T::PointerDown);
    EXPECT_EQ(events[0].position, Vec2(kWidth * 0.25f, kHeight * 0.75f));
    EXPECT_EQ(events[1].type, T::PointerMove);
    EXPECT_EQ(events[2].type, T::PointerUp);
    EXPECT_EQ(events[2].position, Vec2(kWidth * 0.5f, kHeight * 0.25f));
    EXPECT_EQ(events[3].type, T::PointerDown) << "after the first lifts, a new finger takes over";
    EXPECT_EQ(events[3].position, Vec2(kWidth * 0.1f, kHeight));
}

TEST_F(WindowTest, KeysMapByNameRepeatsAndUnknownKeysAreDropped) {
    // Eight events go in and six come out: the repeated A and the unmapped F5 are lost, which
    // shifts the later indices.
    auto events = PollAfter(*window_, {KeyEvent(SDL_KEYDOWN, SDLK_a), KeyEvent(SDL_KEYDOWN, SDLK_a, true),
                                       KeyEvent(SDL_KEYUP, SDLK_a), KeyEvent(SDL_KEYDOWN, SDLK_9),
                                       KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE), KeyEvent(SDL_KEYDOWN, SDLK_F5),
                                       KeyEvent(SDL_KEYDOWN, SDLK_RCTRL), KeyEvent(SDL_KEYDOWN, SDLK_KP_ENTER)});
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].type, T::KeyDown);
    EXPECT_EQ(events[0].key, Key::A);
    EXPECT_EQ(events[1].type, T::KeyUp);
    EXPECT_EQ(events[2].key, Key::Num9);
    EXPECT_EQ(events[3].key, Key::Escape);
    EXPECT_EQ(events[4].key, Key::Ctrl) << "either Ctrl key";
    EXPECT_EQ(events[5].key, Key::Return) << "either Enter key";
}

// All window changes share one SDL type; the id that tells them apart is stored in a byte, hence
// the cast.
SDL_Event WindowEvent(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<Uint8>(id);
    return e;
}

TEST_F(WindowTest, LosingFocusMidDragReleasesThePointerWhereItWasAndTellsTheGame) {
    // No button release is pushed: the window makes the PointerUp itself, at the last moved
    // position, and it must come before FocusLost.
    auto events = PollAfter(*window_, {Mouse(SDL_MOUSEBUTTONDOWN, 30, 40), Mouse(SDL_MOUSEMOTION, 60, 40),
                                       WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[2].type, T::PointerUp);
    EXPECT_EQ(events[2].position, Vec2(60, kHeight - 40));
    EXPECT_EQ(events[3].type, T::FocusLost);
    EXPECT_TRUE(PollAfter(*window_, {WindowEvent(SDL_WINDOWEVENT_MINIMIZED)}).empty()) << "told once, however it went";
    events = PollAfter(*window_, {WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), WindowEvent(SDL_WINDOWEVENT_SHOWN)});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, T::FocusGained);
}

TEST_F(WindowTest, MinimisedOrHiddenIsAFocusLossToo) {
    for (SDL_WindowEventID away : {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_HIDDEN}) {
        // Ends the loss left by the round before; as a loss is told once, HIDDEN after MINIMIZED
        // would otherwise give nothing.
        PollAfter(*window_, {WindowEvent(SDL_WINDOWEVENT_RESTORED)});
        auto events = PollAfter(*window_, {WindowEvent(away)});
        ASSERT_EQ(events.size(), 1u) << int(away);
        EXPECT_EQ(events[0].type, T::FocusLost);
    }
}

TEST_F(WindowTest, ClosingTheWindowQuitsTheEngine) {
    // Here the engine does the polling, during RunFrame, so the window must be one of its input
    // sources.
    engine_->AddInputSource(window_);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&close);
    engine_->RunFrame(1.0 / 60.0);
    engine_->RemoveInputSource(window_);
    EXPECT_TRUE(engine_->QuitRequested());
}

}  // namespace
