// The engine's picture of a frame, gathered from the loaded scenes for whatever draws it:
// the camera, the sun, the fog and the list of meshes with their placements and looks.
// It knows nothing of the drawing API, so headless tests can check what would be drawn.
#pragma once

#include <vector>

#include "engine/engine_system.h"
#include "platform/rendering.h"

struct DrawItem {
    SharedMesh mesh;
    Mat4 model{1};
    Color color;
    Shading shading = Shading::Flat;
    bool unlit = false;
    bool transparent = false;
};

struct ShadowItem {
    Vec3 position{0};
    Vec3 forward{0, 0, 1};
    float radius = 0.8f;
    float stretch = 1;
    float strength = 0.35f;
};

struct FrameView {
    int width = 0, height = 0;
    bool hasCamera = false;
    Mat4 view{1}, projection{1};
    Vec3 cameraPosition{0};
    float farClip = 1000;
    CameraClear clear = CameraClear::SolidColor;
    Color background = Color::Black();
    Color skyTop, skyHorizon;
    bool hasLight = false;
    Vec3 lightDirection{0, -1, 0};  // the way the light travels
    Color lightColor = Color::White();
    Color ambient = Color(0.4f, 0.4f, 0.4f);
    bool fog = false;
    Color fogColor;
    float fogStart = 0, fogEnd = 1;
    std::vector<DrawItem> items;  // solid and transparent alike, in scene order
    std::vector<ShadowItem> shadows;
};

// Holds the scene-wide render settings of one engine and gathers frames.
class RenderWorld : public EngineSystem {
public:
    bool fog = false;
    Color fogColor = Color::Hex(0xdff3ff);
    float fogStart = 30;
    float fogEnd = 120;
    RenderStats lastFrame;  // set by the backend that draws

    // Fills `out` (keeping its storage) for a screen of the given pixel size.
    void Gather(FrameView& out, int width, int height) const;
};
