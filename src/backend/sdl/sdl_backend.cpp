/*
 * Opens an SDL2 window with an OpenGL ES 3.0 context, draws each engine frame into it and turns
 * SDL events into engine input. A frame takes two calls in order: RenderFrame gathers the view and
 * effects and draws the scene, then the canvas, and PresentFrame adds the GUI labels, flushes the
 * painter, optionally copies the picture and swaps. The drawable and window sizes kept by
 * RefreshSize are shared by drawing, pointer conversion and capture. The GL objects can vanish and
 * return with the context, so their pointers may be null between frames, and both frame calls
 * check for that before drawing.
 */
#include "backend/sdl/sdl_backend.h"

#include <SDL.h>
#include <GLES3/gl3.h>
#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#include <link.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstring>

#include "backend/sdl/canvas_painter.h"
#include "backend/sdl/window_icon.h"
#include "backend/sdl/window_platform.h"
#include "engine/canvas/canvas_draw_list.h"
#include "engine/storage/stored_settings_access.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/log.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_WINDOWS_UTF8
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

// sdl_backend.h keeps the window as a void pointer and does not itself include SDL.h, so the cast
// back happens here.
SDL_Window* Win(void* w) { return static_cast<SDL_Window*>(w); }

// Letters and digits are mapped by offset, which needs Key::A onwards and Key::Num0 onwards to run
// consecutively in SDL's order: SDLK_c is 2 past SDLK_a, so it becomes Key::A + 2. Left and right
// modifiers, and both Enter keys, merge into one key. Anything else gives Key::Unknown, which Poll
// drops.
Key KeyFromSdl(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
    switch (k) {
        case SDLK_SPACE: return Key::Space;
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::Return;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return Key::Ctrl;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return Key::Shift;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_TAB: return Key::Tab;
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        case SDLK_F1: return Key::F1;
        case SDLK_F12: return Key::F12;
        default: return Key::Unknown;
    }
}

SpriteShape ShapeOf(ParticleShape s) {
    switch (s) {
        case ParticleShape::Square: return SpriteShape::Square;
        case ParticleShape::Circle: return SpriteShape::Circle;
        case ParticleShape::Diamond: return SpriteShape::Diamond;
        case ParticleShape::Star: return SpriteShape::Star;
        case ParticleShape::Ring: return SpriteShape::Ring;
    }
    // Reached only by a value outside the enumerators above; it is drawn as a circle.
    return SpriteShape::Circle;
}

// The GL driver is loaded behind our back and unloaded by its own exit handlers, after which
// the few allocations it keeps until exit can no longer be traced to it by the leak checker
// (and so no longer matched by its suppressions). Pinning it keeps it mapped to the end. A browser
// loads no driver of ours.
void PinGlDriver() {
#ifndef __EMSCRIPTEN__
    // Walks the objects already loaded into the process. RTLD_NOLOAD makes dlopen load nothing
    // new, and RTLD_NODELETE marks the library found so that a later dlclose leaves it mapped. The
    // driver must already be loaded, so Init calls this after creating the context.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            // The name may be null, and a std::string cannot be built from a null pointer.
            std::string path = info->dlpi_name ? info->dlpi_name : "";
            if (path.find("/dri/") != std::string::npos || path.find("libgallium") != std::string::npos) {
                dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            // Zero tells dl_iterate_phdr to go on, so every matching library is pinned, not just
            // the first.
            return 0;
        },
        nullptr);
#endif
}

}  // namespace

// Pixels are four bytes each, in rows from the top with no padding. In an image 540 wide, (10, 2)
// starts at byte (2 * 540 + 10) * 4 = 4360. The row is widened to size_t before multiplying so
// that a large image cannot overflow an int.
Color FrameImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height || rgba.empty()) return Color::Black();
    const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

// On failure the partly built backend is destroyed on return, so the destructor has to cope with a
// missing window, context or GL objects. The constructor is private, which is why make_unique is
// not used.
std::unique_ptr<SdlBackend> SdlBackend::Open(const WindowOptions& options, std::string& error) {
    std::unique_ptr<SdlBackend> backend(new SdlBackend());
    if (!backend->Init(options, error)) return nullptr;
    return backend;
}

bool SdlBackend::Init(const WindowOptions& options, std::string& error) {
    if (options.width <= 0 || options.height <= 0) {
        error = "window size must be positive";
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("no video: ") + SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    offscreen_ = driver && std::strcmp(driver, "offscreen") == 0;
    // The GL attributes must be set before the window is created, since SDL uses them when it
    // chooses the window's pixel format and later its context.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // Stops SDL from also reporting touches as mouse events; Poll handles fingers itself and would
    // otherwise see each touch twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | PlatformWindowFlags();
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          options.width, options.height, flags);
    if (!window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    // Stored before the next step that can fail, so the destructor closes the window if no context
    // can be made.
    window_ = window;
    std::vector<uint8_t> icon = DrawWindowIcon();
    // The surface borrows the icon's pixels rather than copying them, so the vector has to outlive
    // it. Failing to make one is no error: the window just goes without this icon.
    if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), kWindowIconSize, kWindowIconSize, 32,
                                                                  kWindowIconSize * 4, SDL_PIXELFORMAT_RGBA32)) {
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        error = std::string("no OpenGL ES 3.0 context: ") + SDL_GetError();
        return false;
    }
    context_ = context;
    PinGlDriver();
    // The result is not checked: a driver that refuses vsync still gives a working window.
    // Offscreen there is no display to wait for.
    if (options.vsync && !offscreen_) SDL_GL_SetSwapInterval(1);
    RefreshSize();

    fontDir_ = options.fontDir;
    antialiasWanted_ = options.antialias;
    // Needs the context made above to be current. If it fails, Open returns null with the reason
    // in `error`.
    if (!MakeGraphics(error)) return false;
    if (atlas_->Ready()) {
        // The canvas lays text out with the widths of the glyphs drawn here (none while a lost
        // context has taken the glyphs with it).
        SetCanvasTextMeasure([this](std::string_view text, float size, bool bold) {
            if (!painter_) return 0.0f;
            TextStyle style;
            style.size = size;
            style.bold = bold;
            return painter_->MeasureText(std::string(text), style).x;
        });
        // Remembered because the callback holds `this`: the destructor must remove it before the
        // backend goes.
        measureInstalled_ = true;
    }
    return true;
}

// Also run for a restored context, so it builds everything from the remembered fontDir_ and
// antialiasWanted_. Missing fonts only cost the text and are logged, while a scene or painter that
// fails to start fails the whole call. The atlas comes first because the painter is handed a
// pointer to it. A failure can leave some objects made, which the caller has to clear.
bool SdlBackend::MakeGraphics(std::string& error) {
    atlas_ = std::make_unique<GlyphAtlas>();
    scene_ = std::make_unique<SceneRenderer>();
    painter_ = std::make_unique<Painter>();
    std::string fontError;
    if (!atlas_->Init(fontDir_, fontError)) Log::Error("Text will not show: " + fontError);
    if (!scene_->Init(error) || !painter_->Init(atlas_.get(), error)) return false;
    SetAntialias(antialiasWanted_);
    return true;
}

void SdlBackend::DropGraphics() {
    // The fence belonged to the context that is gone, so it is forgotten rather than deleted or
    // waited on.
    previousFrame_ = nullptr;
    antialias_.reset();
    // The painter was given the atlas's pointer, so it goes before the atlas.
    painter_.reset();
    scene_.reset();
    atlas_.reset();
}

// Called at the start of each RenderFrame. With no change it reports how things stood before:
// after a loss scene_ stays null, so frames are skipped until a restore succeeds.
bool SdlBackend::FollowGraphicsChange() {
    const GraphicsChange change = TakeGraphicsChange();
    // While the context is lost every GL call does nothing, deleting included: the objects go then,
    // and the frames draw nothing until a fresh context comes back to build them again.
    if (change == GraphicsChange::Lost) {
        Log::Warning("The GL context was lost; the picture waits for the browser to give it back");
        DropGraphics();
    } else if (change == GraphicsChange::Restored) {
        // Clears whatever is left from the old context; does nothing more if a loss was already
        // handled.
        DropGraphics();
        std::string error;
        if (MakeGraphics(error)) {
            Log::Info("The GL context is back; everything drawn is built again");
        } else {
            Log::Error("The picture cannot be drawn again: " + error);
            // MakeGraphics may have stopped halfway with scene_ set. Dropping the rest makes the
            // return value below false and keeps PresentFrame from using a painter that never
            // started.
            DropGraphics();
            GraphicsBeyondRepair(error);
        }
    }
    return scene_ != nullptr;
}

SdlBackend::~SdlBackend() {
    // The callback captured `this`, so it is replaced with an empty one before any member is torn
    // down.
    if (measureInstalled_) SetCanvasTextMeasure({});
    // GL objects go while their context is still current.
    if (context_) SDL_GL_MakeCurrent(Win(window_), static_cast<SDL_GLContext>(context_));
    // The fence is a GL object too, and has to be deleted before its context.
    if (context_ && previousFrame_) glDeleteSync(static_cast<GLsync>(previousFrame_));
    antialias_.reset();
    painter_.reset();
    scene_.reset();
    atlas_.reset();
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(Win(window_));
    // With the driver pinned, shutting video down stops the rasteriser threads and still leaves
    // the driver's code mapped for the leak checker's report.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// Keeps the wish apart from the result: antialiasWanted_ records what was asked for, so
// MakeGraphics can apply it to a new context, while a null antialias_ means the pass is off or
// could not start. Failure is only a warning, and a later call with true tries again.
void SdlBackend::SetAntialias(bool on) {
    antialiasWanted_ = on;
    if (!on) {
        antialias_.reset();
        return;
    }
    if (antialias_) return;
    antialias_ = std::make_unique<AntialiasPass>();
    std::string error;
    if (!antialias_->Init(error)) {
        Log::Warning("Anti-aliasing is off: " + error);
        antialias_.reset();
    }
}

// Takes the drawable size from the page when there is one, otherwise from SDL, and derives the
// pixels per point. A drawable of 1080 on a window of 540 points gives 2. Runs at startup, on
// resize events and before each frame, so the values are current even when no event announced a
// change.
void SdlBackend::RefreshSize() {
    float pagePixelsPerPoint = 0;
    const bool page = FitCanvasToPage(drawableWidth_, drawableHeight_, pagePixelsPerPoint);
    if (!page) SDL_GL_GetDrawableSize(Win(window_), &drawableWidth_, &drawableHeight_);
    SDL_GetWindowSize(Win(window_), &windowWidth_, &windowHeight_);
    // Keeps both sides at least 1, so later divisions and buffer sizes never see zero.
    if (drawableWidth_ <= 0 || drawableHeight_ <= 0) {
        drawableWidth_ = std::max(windowWidth_, 1);
        drawableHeight_ = std::max(windowHeight_, 1);
    }
    // On the desktop a window point is what SDL's high-density drawable measures against.
    const float desktop = windowWidth_ > 0 ? float(drawableWidth_) / float(windowWidth_) : 1.0f;
    const float measured = page ? pagePixelsPerPoint : desktop;
    pixelsPerPoint_ = measured > 0.0f ? measured : 1.0f;
    // There may be no engine yet, as when Init calls this while the window is opening.
    if (Engine* engine = Engine::CurrentOrNull()) engine->SetScreenSize(drawableWidth_, drawableHeight_);
}

void SdlBackend::Resize(int width, int height) {
    // No stored size changes here: RefreshSize reads the new one when SDL reports the resize to
    // Poll. Sizes of zero or less are ignored.
    if (width > 0 && height > 0) SDL_SetWindowSize(Win(window_), width, height);
}

// Empties SDL's queue and appends the translated events to `out` in the order they came. Mouse and
// touch share one pointer, whose last place and pressed state are kept between calls so that
// losing focus can end a drag.
void SdlBackend::Poll(long long /*frame*/, std::vector<InputEvent>& out) {
    // Window points to drawable pixels (high-DPI), and the origin from top left to bottom left.
    auto pixel = [&](float x, float y) {
        float sx = windowWidth_ > 0 ? float(drawableWidth_) / float(windowWidth_) : 1.0f;
        float sy = windowHeight_ > 0 ? float(drawableHeight_) / float(windowHeight_) : 1.0f;
        return Vec2(x * sx, float(drawableHeight_) - y * sy);
    };
    // Touches come as fractions of the window, also from the top left. On a 1080 by 1920 drawable,
    // (0.5, 0.25) becomes (540, 1440).
    auto finger = [&](float nx, float ny) { return Vec2(nx * drawableWidth_, (1.0f - ny) * drawableHeight_); };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        InputEvent ev{};
        switch (e.type) {
            // The system may end an app in the background without another event, so stored
            // settings are written out now.
            case SDL_APP_WILLENTERBACKGROUND: stored_settings::Sync(); break;
            case SDL_QUIT:
                ev.type = InputEvent::Type::Quit;
                out.push_back(ev);
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    ev.type = InputEvent::Type::Quit;
                    out.push_back(ev);
                } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
                    // Done at once, so pointer events later in the same queue are converted with
                    // the new size.
                    RefreshSize();
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                           e.window.event == SDL_WINDOWEVENT_HIDDEN) {
                    // A hidden game may never be shown again: what it stored reaches the disk.
                    if (e.window.event != SDL_WINDOWEVENT_FOCUS_LOST) stored_settings::Sync();
                    if (pointerDown_ || activeFinger_ >= 0) {
                        // The release may happen where this window never hears of it: end the drag
                        // here rather than leave the pointer held for good.
                        ev.type = InputEvent::Type::PointerUp;
                        // A focus event carries no position, so the release is reported where the
                        // pointer was last seen.
                        ev.position = lastPointer_;
                        pointerDown_ = false;
                        activeFinger_ = -1;
                        out.push_back(ev);
                    }
                    // In the page SDL reports a hidden tab and a blurred window the same way.
                    if (focused_) out.push_back({InputEvent::Type::FocusLost});
                    // Minimising can bring several of these events; the flag lets only the first
                    // one tell the engine, until focus returns.
                    focused_ = false;
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_RESTORED ||
                           e.window.event == SDL_WINDOWEVENT_SHOWN) {
                    // Gained, restored and shown may all arrive for one return, so only a real
                    // change is reported.
                    if (!focused_) out.push_back({InputEvent::Type::FocusGained});
                    focused_ = true;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Mouse events made from touches are skipped because the finger cases cover them,
                // and only the left button counts as the pointer.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                ev.type = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::PointerDown : InputEvent::Type::PointerUp;
                ev.position = pixel(float(e.button.x), float(e.button.y));
                pointerDown_ = e.type == SDL_MOUSEBUTTONDOWN;
                lastPointer_ = ev.position;
                out.push_back(ev);
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                ev.type = InputEvent::Type::PointerMove;
                ev.position = pixel(float(e.motion.x), float(e.motion.y));
                lastPointer_ = ev.position;
                out.push_back(ev);
                break;
            // The first finger down is the pointer until it lifts; other fingers are ignored.
            case SDL_FINGERDOWN:
                if (activeFinger_ >= 0) break;
                activeFinger_ = static_cast<long long>(e.tfinger.fingerId);
                ev.type = InputEvent::Type::PointerDown;
                ev.position = finger(e.tfinger.x, e.tfinger.y);
                lastPointer_ = ev.position;
                out.push_back(ev);
                break;
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                // Events from fingers other than the active one are dropped, as are those of a
                // finger whose drag was already ended by a loss of focus.
                if (static_cast<long long>(e.tfinger.fingerId) != activeFinger_) break;
                ev.type = e.type == SDL_FINGERUP ? InputEvent::Type::PointerUp : InputEvent::Type::PointerMove;
                ev.position = finger(e.tfinger.x, e.tfinger.y);
                lastPointer_ = ev.position;
                // Frees the pointer for the next finger that goes down. A finger already resting
                // on the screen does not take over, since only SDL_FINGERDOWN claims it.
                if (e.type == SDL_FINGERUP) activeFinger_ = -1;
                out.push_back(ev);
                break;
            case SDL_MOUSEWHEEL: {
                if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                // With flipped ("natural") scrolling SDL reports the opposite sign; undoing it
                // gives the same direction on every setup. Purely horizontal scrolling leaves zero
                // notches and is dropped.
                int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                if (notches == 0) break;
                ev.type = InputEvent::Type::Wheel;
                // For a wheel event the position's y carries the signed notch count, not a place
                // on the screen.
                ev.position = Vec2(0, float(notches));
                out.push_back(ev);
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // A held key gives one KeyDown and one KeyUp; the system's auto-repeat is left
                // out.
                if (e.key.repeat) break;
                Key key = KeyFromSdl(e.key.keysym.sym);
                if (key == Key::Unknown) break;
                ev.type = e.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
                ev.key = key;
                out.push_back(ev);
                break;
            }
            default:
                break;
        }
    }
}

// Draws everything but the GUI labels and leaves the painter's work to be finished by
// PresentFrame. Without an engine, or while the graphics are lost, it returns before touching GL.
void SdlBackend::RenderFrame() {
    Engine* engine = Engine::CurrentOrNull();
    if (!engine || !FollowGraphicsChange()) return;
    renderStart_ = std::chrono::steady_clock::now();
    RefreshSize();
    engine->System<RenderWorld>().Gather(view_, drawableWidth_, drawableHeight_);
    CollectEffectsRenderData(effects_);
    // Clearing keeps the capacity, so frames with similar numbers of particles need no new
    // allocations.
    sprites_.clear();
    overCanvasSprites_.clear();
    for (const ParticleRenderBatch& batch : effects_.particleBatches) {
        // Particles meant to show above the canvas are held back for DrawOverlay; the rest are
        // drawn with the scene.
        std::vector<Sprite>& into = batch.overCanvas ? overCanvasSprites_ : sprites_;
        for (const ParticleRenderItem& p : batch.particles) {
            Sprite s;
            s.position = p.position;
            s.size = p.size;
            s.color = p.color;
            s.rotationDegrees = p.rotation;
            s.shape = ShapeOf(batch.shape);
            s.additive = batch.blend == ParticleBlend::Additive;
            into.push_back(s);
        }
    }
    // Ribbons that stay keep their point buffers, which are cleared and refilled below.
    ribbons_.resize(effects_.trails.size());
    for (size_t i = 0; i < effects_.trails.size(); ++i) {
        const TrailRenderStrip& strip = effects_.trails[i];
        ribbons_[i].normal = strip.normal;
        ribbons_[i].points.clear();
        for (const TrailRenderPoint& p : strip.points) ribbons_[i].points.push_back({p.position, p.width, p.color});
    }
    // With no camera the frame is the clear colour alone: nothing to smooth.
    smoothed_ = antialias_ && view_.hasCamera && antialias_->Begin(drawableWidth_, drawableHeight_);
    // Begin refused this size, so the scene is drawn directly. Dropping the pass means the warning
    // comes once instead of every frame; antialiasWanted_ stays as it was.
    if (antialias_ && view_.hasCamera && !smoothed_) {
        Log::Warning("Anti-aliasing is off: the GL driver gives no target of " + std::to_string(drawableWidth_) +
                     "x" + std::to_string(drawableHeight_));
        antialias_.reset();
    }
    scene_->Draw(view_, sprites_, ribbons_, drawableWidth_, drawableHeight_);
    // Finish comes after the scene and before the painter begins, so the canvas and its text stay
    // outside the smoothing.
    if (smoothed_) antialias_->Finish();
    painter_->Begin(drawableWidth_, drawableHeight_);
    PaintCanvasItems(*painter_, CanvasDrawList::Current().items);
    if (!overCanvasSprites_.empty()) {
        // The canvas queued so far goes down first, so these land on top of it.
        painter_->End();
        // The GUI labels are painted afterwards, in PresentFrame, so they come after these
        // sprites.
        scene_->DrawOverlay(view_, overCanvasSprites_, drawableWidth_, drawableHeight_, Screen::SafeArea());
    }
}

void SdlBackend::PresentFrame() {
    if (!painter_) return;  // no context to draw with
    PaintGuiLabels(*painter_, CanvasDrawList::Current().guiLabels);
    painter_->End();
    // Counted only after End, when the painter's draws have been issued. The scene's number
    // already includes the overlay, and the smoothing pass adds one.
    lastDrawCalls_ = scene_->DrawCalls() + painter_->DrawCalls() + (smoothed_ ? 1 : 0);
    // Has to happen before the swap, after which the back buffer's contents are undefined.
    if (capture_) Capture();
    // Offscreen the swap shows nothing, so a driver may go on queueing frame after frame of
    // commands and buffers without drawing them. Each frame waits until the one before it is
    // drawn: one frame still overlaps the game's next, and what the driver holds stays bounded.
    if (const GLuint64 wait = PreviousFrameWaitNs()) {
        // Marks the end of this frame's commands. Frame 3 sets its own fence, waits for the one
        // from frame 2 and then keeps its own for frame 4; the first frame has nothing to wait
        // for. The flush sends the commands on so that the fence can be reached.
        GLsync drawn = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        glFlush();
        if (previousFrame_) {
            // `wait` is a limit in nanoseconds. The result is not looked at: if the time runs out,
            // the frame goes on regardless.
            glClientWaitSync(static_cast<GLsync>(previousFrame_), GL_SYNC_FLUSH_COMMANDS_BIT, wait);
            glDeleteSync(static_cast<GLsync>(previousFrame_));
        }
        previousFrame_ = drawn;
    }
    SDL_GL_SwapWindow(Win(window_));
    if (Engine* engine = Engine::CurrentOrNull()) {
        RenderStats& stats = engine->System<RenderWorld>().lastFrame;
        stats.drawCalls = lastDrawCalls_;
        const auto shown = std::chrono::steady_clock::now();
        // Runs from the start of RenderFrame until the swap returns, so it includes any wait for
        // vsync or for the previous frame, and whatever ran between the two calls.
        // frameMilliseconds is the time from one shown frame to the next, and 0 for the first.
        stats.milliseconds = std::chrono::duration<float, std::milli>(shown - renderStart_).count();
        stats.frameMilliseconds =
            lastShown_ ? std::chrono::duration<float, std::milli>(shown - *lastShown_).count() : 0.0f;
        lastShown_ = shown;
    }
}

// Reads the back buffer into lastFrame_, turning it over on the way: GL hands out the bottom row
// first, while FrameImage starts at the top. With a height of 960, row 0 is copied from row 959 of
// what was read.
void SdlBackend::Capture() {
    int w = drawableWidth_, h = drawableHeight_;
    std::vector<uint8_t> raw(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glFinish();
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    lastFrame_.width = w;
    lastFrame_.height = h;
    lastFrame_.rgba.resize(raw.size());
    size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y) {
        std::memcpy(lastFrame_.rgba.data() + static_cast<size_t>(y) * row,
                    raw.data() + static_cast<size_t>(h - 1 - y) * row, row);
    }
    // The window's alpha means nothing on screen; keep the picture opaque.
    for (size_t i = 3; i < lastFrame_.rgba.size(); i += 4) lastFrame_.rgba[i] = 255;
}

// Writes the last captured frame, so capturing must have been on for at least one presented frame;
// otherwise it fails with a reason.
bool SdlBackend::SavePng(const std::string& path, std::string& error) const {
    if (lastFrame_.Empty()) {
        error = "no frame was drawn";
        return false;
    }
    // Encoded in memory and written as every other output is: whole, or not at all.
    std::string png;
    // stb hands over the encoded bytes in pieces, so each call appends to the string passed
    // through `out`. The lambda captures nothing because stb takes a plain function pointer.
    auto append = [](void* out, void* data, int size) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &png, lastFrame_.width, lastFrame_.height, 4, lastFrame_.rgba.data(),
                                lastFrame_.width * 4)) {
        error = "cannot encode the picture for '" + path + "'";
        return false;
    }
    return Files::WriteAtomic(path, png, &error);
}
