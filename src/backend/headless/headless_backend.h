// The backend with no output: a simulated clock that advances a fixed time per frame and
// runs as fast as the machine allows. Every test runs on it.
#pragma once

#include "engine/engine.h"

class HeadlessBackend : public Presenter {
public:
    HeadlessBackend(int width = 540, int height = 960, double frameTime = 1.0 / 60.0)
        : width_(width), height_(height), frameTime_(frameTime) {}
    int ScreenWidth() const override { return width_; }
    int ScreenHeight() const override { return height_; }
    double FrameTime() const { return frameTime_; }
    long long FramesPresented() const { return presented_; }
    void PresentFrame() override { ++presented_; }
    bool DrawsCanvas() const override { return false; }
    void SetSize(int width, int height) { width_ = width; height_ = height; }

private:
    int width_, height_;
    double frameTime_;
    long long presented_ = 0;
};
