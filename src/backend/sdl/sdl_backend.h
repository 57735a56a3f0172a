// The window backend: an SDL2 window with an OpenGL ES 3 context that presents the engine's
// frames (3D view, effects, canvas, GUI labels) and feeds mouse, touch and keys to the engine.
// With SDL_VIDEODRIVER=offscreen it draws the same frames with no display at all.
#pragma once

#include <chrono>
#include <optional>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backend/sdl/antialias_pass.h"
#include "backend/sdl/glyph_atlas.h"
#include "backend/sdl/painter.h"
#include "backend/sdl/scene_renderer.h"
#include "engine/effects/particle_render_data.h"
#include "engine/engine.h"
#include "engine/input_state.h"
#include "engine/rendering/render_world.h"

struct WindowOptions {
    int width = 540;
    int height = 960;
    bool fullscreen = false;
    bool vsync = true;
    // Smooths the stair steps along the 3D scene's edges (one pass over the finished picture).
    bool antialias = true;
    std::string title = "Convoy";
    std::string fontDir;  // empty: the system's DejaVu fonts
};

struct FrameImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows top to bottom
    bool Empty() const { return rgba.empty(); }
    // The pixel at (x, y) from the top left; black outside the image.
    Color At(int x, int y) const;
};

class SdlBackend : public Presenter, public InputSource {
public:
    // Nullptr with a one-line reason in `error` when there is no video or no GL ES 3.
    static std::unique_ptr<SdlBackend> Open(const WindowOptions& options, std::string& error);
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // Presenter
    int ScreenWidth() const override { return drawableWidth_; }
    int ScreenHeight() const override { return drawableHeight_; }
    float PixelsPerPoint() const override { return pixelsPerPoint_; }
    void RenderFrame() override;
    void PresentFrame() override;
    bool IsHeadless() const override { return false; }

    // InputSource: window events, pointer in pixels with the origin at the bottom left.
    void Poll(long long frame, std::vector<InputEvent>& out) override;

    // Asks for a new window size, as a person dragging the window's edge does: the engine hears
    // of it with the next input poll, the way it hears of any resize.
    void Resize(int width, int height);
    // True with SDL_VIDEODRIVER=offscreen: nobody watches, so the clock may be simulated.
    bool Offscreen() const { return offscreen_; }
    // Keeps a copy of every presented frame (read just before it is shown).
    void SetCaptureFrames(bool capture) { capture_ = capture; }
    const FrameImage& LastFrame() const { return lastFrame_; }
    bool SavePng(const std::string& path, std::string& error) const;

    // Draws of the last presented frame: 3D view, the anti-aliasing pass and the 2D layer.
    int LastDrawCalls() const { return lastDrawCalls_; }
    // Switches the anti-aliasing pass on or off from the next frame (on only if the driver allows).
    void SetAntialias(bool on);
    bool Antialiased() const { return antialias_ != nullptr; }
    const SceneRenderer& Scene() const { return *scene_; }
    Painter& Painter2D() { return *painter_; }

private:
    SdlBackend() = default;
    bool Init(const WindowOptions& options, std::string& error);
    // The GL objects of the drawing: made at the start and again for a context given back.
    bool MakeGraphics(std::string& error);
    void DropGraphics();
    // Follows a lost or restored context; false while there is none to draw with.
    bool FollowGraphicsChange();
    void RefreshSize();
    void DrawCanvas();
    void DrawGuiLabels();
    void Capture();

    void* window_ = nullptr;   // SDL_Window
    void* context_ = nullptr;  // SDL_GLContext
    bool offscreen_ = false;
    bool measureInstalled_ = false;
    std::string fontDir_;
    bool antialiasWanted_ = true;
    int drawableWidth_ = 0, drawableHeight_ = 0;
    int windowWidth_ = 0, windowHeight_ = 0;
    float pixelsPerPoint_ = 1.0f;
    bool capture_ = false;
    bool pointerDown_ = false;
    bool focused_ = true;   // as the engine was last told
    Vec2 lastPointer_{0, 0};
    long long activeFinger_ = -1;
    FrameImage lastFrame_;
    int lastDrawCalls_ = 0;
    bool smoothed_ = false;
    std::optional<std::chrono::steady_clock::time_point> lastShown_;  // when the last frame was shown
    std::chrono::steady_clock::time_point renderStart_;  // the frame being drawn goes through the anti-aliasing pass
    void* previousFrame_ = nullptr;  // GLsync of the frame presented before the last

    // Released before the GL context goes, in this order.
    std::unique_ptr<GlyphAtlas> atlas_;
    std::unique_ptr<SceneRenderer> scene_;
    std::unique_ptr<Painter> painter_;
    std::unique_ptr<AntialiasPass> antialias_;  // none when switched off or not available
    FrameView view_;
    EffectsRenderData effects_;
    std::vector<Sprite> sprites_;
    std::vector<Sprite> overCanvasSprites_;
    std::vector<Ribbon> ribbons_;
};
