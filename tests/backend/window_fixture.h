// One offscreen window for a whole test program (opening GL is the slow part) and a fresh
// engine per test that draws into it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "backend/sdl/sdl_backend.h"
#include "engine/engine.h"
#include "platform/rendering.h"
#include "platform/scenes.h"

class WindowTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 300;

    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // Two rasteriser threads, as on the benchmark: the suite runs many programs at once.
        setenv("LP_NUM_THREADS", "2", 0);
        if (!window_) {
            WindowOptions options;
            options.width = kWidth;
            options.height = kHeight;
            window_ = SdlBackend::Open(options, openError_).release();
            // Closed at exit, before the leak check, so no GL threads are running during it.
            if (window_) std::atexit([] {
                delete window_;
                window_ = nullptr;
            });
        }
    }
    // The window outlives single suites: programs open it once.

    void SetUp() override {
        ASSERT_NE(window_, nullptr) << "offscreen GL window: " << openError_;
        EngineSettings settings;
        settings.screenWidth = kWidth;
        settings.screenHeight = kHeight;
        engine_ = std::make_unique<Engine>(settings);
        engine_->SetPresenter(window_);
        window_->SetCaptureFrames(true);
    }
    void TearDown() override {
        if (engine_) engine_->SetPresenter(nullptr);
        engine_.reset();
    }

    // Builds a scene with `build`, runs one frame and returns the picture.
    const FrameImage& Render(const std::function<void(Scene&)>& build, int frames = 1) {
        std::string name = std::string("Render") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        Scenes::Register(name, build);
        engine_->LoadSceneNow(name);
        engine_->RunFrames(frames);
        return window_->LastFrame();
    }
    const FrameImage& RenderAgain() {
        engine_->RunFrame(1.0 / 60.0);
        return window_->LastFrame();
    }

    // A camera at the origin looking along +z with a solid black background.
    static Camera* AddCamera(Scene& scene, float fov = 60) {
        SceneObject* o = scene.CreateObject("Camera");
        auto* camera = o->AddComponent<Camera>();
        camera->SetFieldOfView(fov);
        camera->clear = CameraClear::SolidColor;
        camera->background = Color::Black();
        return camera;
    }
    static SceneObject* AddBox(Scene& scene, Vec3 position, Vec3 size, Color color, bool unlit = true);

    static SdlBackend* window_;
    static std::string openError_;
    std::unique_ptr<Engine> engine_;
};

// Colours compared in whole 8-bit steps.
inline bool Near(Color a, Color b, float tolerance = 2.5f / 255.0f) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
inline std::string Describe(Color c) {
    return "(" + std::to_string(int(c.r * 255 + 0.5f)) + ", " + std::to_string(int(c.g * 255 + 0.5f)) + ", " +
           std::to_string(int(c.b * 255 + 0.5f)) + ")";
}
