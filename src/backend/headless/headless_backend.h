// The backend with no output: a simulated clock that advances a fixed time per frame and
// runs as fast as the machine allows. Every headless run of the program runs on it.
//
// What it does with a frame's picture is its mode. Skip builds nothing: the fastest run, for
// benchmarks, the autopilot and the level lab. Extract builds what a window would draw (the
// canvas draw list, the 3D frame view, the effects' sprites and trails) and then drops it, so a
// fault in building them shows without a window; the tests run the program this way. Nothing a
// frame simulates reads what is built, so both modes play alike.
#pragma once

#include "engine/effects/particle_render_data.h"
#include "engine/engine.h"
#include "engine/rendering/render_world.h"

enum class HeadlessFrames { Skip, Extract };

class HeadlessBackend : public Presenter {
public:
    HeadlessBackend(int width = 540, int height = 960, double frameTime = 1.0 / 60.0,
                    HeadlessFrames frames = HeadlessFrames::Skip)
        : width_(width), height_(height), frameTime_(frameTime), frames_(frames) {}
    int ScreenWidth() const override { return width_; }
    int ScreenHeight() const override { return height_; }
    double FrameTime() const { return frameTime_; }
    long long FramesPresented() const { return presented_; }
    void RenderFrame() override;
    void PresentFrame() override { ++presented_; }
    bool DrawsFrames() const override { return frames_ == HeadlessFrames::Extract; }
    void SetSize(int width, int height) { width_ = width; height_ = height; }

    // With Extract: frames whose picture was built, and what the last one held before it was dropped.
    long long FramesExtracted() const { return extracted_; }
    struct Extracted {
        size_t drawItems = 0, shadows = 0, particles = 0, trails = 0, canvasItems = 0;
        bool hasCamera = false;
    };
    const Extracted& LastExtracted() const { return last_; }
    // The last frame's picture as a window would have drawn it.
    const FrameView& LastView() const { return view_; }

private:
    int width_, height_;
    double frameTime_;
    HeadlessFrames frames_;
    long long presented_ = 0;
    long long extracted_ = 0;
    Extracted last_;
    // Kept between frames so that building them allocates nothing once warmed up.
    FrameView view_;
    EffectsRenderData effects_;
};
