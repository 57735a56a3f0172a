// What differs in the window mode between the desktop and a browser page.
//
// The loop. On the desktop it runs in place and waits between frames as each frame asks; in a
// browser the page owns the loop: its animation frames call ours, the call that starts the loop
// returns at once, and nothing may block. Everything a frame needs therefore lives in the steps
// handed over here.
#pragma once

#include <functional>
#include <string>

struct WindowLoopSteps {
    // One frame, told the real time since the previous one began (1/60 s for the first). It
    // returns how long the frame should stand before the next begins (0: at once), or a negative
    // time when it was the last.
    std::function<double(double measured)> frame;
    std::function<int()> finish;  // once, after the last frame: the exit code
};

// Desktop: returns the exit code once the last frame has run. Browser: returns at once; the
// page's animation frames pace the loop, and when it ends the page is told the exit code.
int RunWindowLoop(WindowLoopSteps steps);

// Whether a window can open here at all: a desktop needs an X or Wayland display (or the offscreen
// driver); a browser page always has one.
bool DisplayAvailable();

// The window's own SDL flags beyond OpenGL and resizing: the desktop asks for the display's full
// pixel density; in a page the density is FitCanvasToPage's choice.
unsigned int PlatformWindowFlags();

// In a page: sizes the canvas's drawing buffer to its size on the page at the device pixel ratio,
// capped so that a frame never holds more pixels than the game's 1080 x 1920 reference area (a phone's
// GPU would spend its time on pixels nobody can tell apart), and gives that size. Called every frame,
// so resizes, rotation and a move to another screen all arrive the way a desktop window's resize
// does. `pixelsPerPoint` is the buffer's pixels per CSS pixel (below the device pixel ratio when
// capped). False on the desktop, where the window system sizes the drawable.
bool FitCanvasToPage(int& width, int& height, float& pixelsPerPoint);

// How long a presented frame may wait for the one before it to be drawn, in nanoseconds. On the
// desktop a driver drawing offscreen would otherwise queue frames without end; a page may not wait
// at all (WebGL refuses), and the browser keeps its own queue short. 0: no waiting.
unsigned long long PreviousFrameWaitNs();

// A browser may take the GL context away (a phone short of GPU memory, a driver reset) and later
// give a fresh one back with none of the old objects. The page says which happened since the last
// frame; the desktop never loses its context.
enum class GraphicsChange { None, Lost, Restored };
GraphicsChange TakeGraphicsChange();

// Tells the page that the picture cannot be drawn again, with a one-line reason; the page offers a
// reload. Nothing on the desktop.
void GraphicsBeyondRepair(const std::string& why);
