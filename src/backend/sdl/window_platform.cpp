/*
 * Drives the window's frames in two builds chosen at compile time: page callbacks under
 * Emscripten, a blocking loop elsewhere. Both pass the measured time through a FramePacer into
 * `steps.frame`, and a negative answer ends the run with a single call to `steps.finish`. The
 * other functions give each build's answers about the display, canvas size, waiting and loss of
 * graphics.
 */
#include "backend/sdl/window_platform.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <SDL.h>

#include "engine/frame_pacer.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#endif


namespace {
constexpr double kFirstFrame = 1.0 / 60.0;

#ifdef __EMSCRIPTEN__
// Lives on the heap because RunWindowLoop returns before the first frame runs; BrowserFrame
// deletes it after the last.
struct BrowserLoop {
    WindowLoopSteps steps;
    FramePacer pacer;
    // Negative until a frame has run, which makes the first one use kFirstFrame.
    double lastMs = -1;
};

// One animation frame. The browser's time stamps are the frame clock, and it paces the frames.
void BrowserFrame(void* arg) {
    auto* loop = static_cast<BrowserLoop*>(arg);
    double now = emscripten_get_now();
    double measured = loop->pacer.Next(loop->lastMs >= 0 ? (now - loop->lastMs) / 1000.0 : kFirstFrame);
    loop->lastMs = now;
    // A positive standing time is ignored here, since the next animation frame comes when the
    // browser decides.
    if (loop->steps.frame(measured) >= 0) return;
    // The loop is cancelled first so no further callback can receive the pointer deleted below.
    // The exit code is taken before the delete because `finish` belongs to the loop object.
    emscripten_cancel_main_loop();
    int code = loop->steps.finish();
    delete loop;
    emscripten_force_exit(code);
}
#endif
}  // namespace

#ifdef __EMSCRIPTEN__

int RunWindowLoop(WindowLoopSteps steps) {
    // A rate of 0 selects the browser's animation frames, and the final false lets this call
    // return instead of unwinding the stack.
    emscripten_set_main_loop_arg(BrowserFrame, new BrowserLoop{std::move(steps), FramePacer{}, -1}, 0, false);
    return 0;
}

bool DisplayAvailable() { return true; }

unsigned int PlatformWindowFlags() { return 0; }

unsigned long long PreviousFrameWaitNs() { return 0; }

// web/page/module.js keeps the last change in Module.convoyGraphics.
GraphicsChange TakeGraphicsChange() {
    // Reading also clears the value, so one change is reported once.
    const int change = EM_ASM_INT({
        const change = Module.convoyGraphics;
        Module.convoyGraphics = "";
        return change === 'lost' ? 1 : change === 'restored' ? 2 : 0;
    });
    return change == 1 ? GraphicsChange::Lost : change == 2 ? GraphicsChange::Restored : GraphicsChange::None;
}

void GraphicsBeyondRepair(const std::string& why) {
    EM_ASM({ if (Module.convoyPage && Module.convoyPage.pictureLost) Module.convoyPage.pictureLost(UTF8ToString($0)); },
           why.c_str());
}

bool FitCanvasToPage(int& width, int& height, float& pixelsPerPoint) {
    constexpr double kMostPixels = 1080.0 * 1920.0;
    int current[2] = {0, 0};
    emscripten_get_canvas_element_size("#canvas", &current[0], &current[1]);
    width = current[0];
    height = current[1];
    double cssWidth = 0, cssHeight = 0;
    // Without a usable page size the current buffer size is given and `pixelsPerPoint` keeps the
    // caller's value.
    if (emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight) != EMSCRIPTEN_RESULT_SUCCESS) return true;
    if (cssWidth < 1 || cssHeight < 1) return true;
    double ratio = emscripten_get_device_pixel_ratio();
    const double pixels = cssWidth * cssHeight * ratio * ratio;
    // The ratio scales both sides, hence the square root: a 1080 x 1920 canvas at ratio 2 has four
    // times the allowed pixels, so the ratio becomes 1.
    if (pixels > kMostPixels) ratio *= std::sqrt(kMostPixels / pixels);
    width = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
    height = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
    pixelsPerPoint = static_cast<float>(width / cssWidth);
    // Setting a canvas's size clears it even when nothing changes, so it is set only on a
    // difference.
    if (current[0] != width || current[1] != height) emscripten_set_canvas_element_size("#canvas", width, height);
    return true;
}

#else

int RunWindowLoop(WindowLoopSteps steps) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point frameStart = Clock::now();
    FramePacer pacer;
    bool first = true;
    for (;;) {
        Clock::time_point now = Clock::now();
        double measured = pacer.Next(first ? kFirstFrame : std::chrono::duration<double>(now - frameStart).count());
        frameStart = now;
        first = false;
        double stand = steps.frame(measured);
        if (stand < 0) break;
        if (stand > 0) {
            // Counts from the frame's start, so work is included: a 16 ms stand after 10 ms of
            // drawing sleeps about 6 ms, and an overrun does not sleep.
            std::this_thread::sleep_until(frameStart + std::chrono::duration_cast<Clock::duration>(
                                                           std::chrono::duration<double>(stand)));
        }
    }
    return steps.finish();
}

unsigned int PlatformWindowFlags() { return SDL_WINDOW_ALLOW_HIGHDPI; }

// A frame that takes longer than this to draw is not waited for any further.
unsigned long long PreviousFrameWaitNs() { return 1000000000ull; }

bool FitCanvasToPage(int&, int&, float&) { return false; }

GraphicsChange TakeGraphicsChange() { return GraphicsChange::None; }

void GraphicsBeyondRepair(const std::string&) {}

bool DisplayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // A variable that is set but empty counts as no display.
    return (x && *x) || (wayland && *wayland) || (driver && std::string(driver) == "offscreen");
}

#endif
