// The engine's picture of a frame, gathered from the loaded scenes for whatever draws it:
// the camera, the sun, the fog and the list of meshes with their placements and looks.
// It knows nothing of the drawing API, so headless tests can check what would be drawn.
#pragma once

#include <vector>

#include "engine/engine_system.h"
#include "engine/rendering/step_motion.h"
#include "platform/rendering.h"

struct DrawItem {
    const Transform* source = nullptr;  // the object's transform, for this frame only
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
    // Moving things are drawn between the last two physics steps; off, where the last step
    // left them (the picture then repeats on frames that run no step).
    bool drawBetweenSteps = true;

    // Runs after the physics world, so a step's motion includes what the world wrote back.
    int Order() const override { return 90; }
    void BeforePhysicsStep() override;
    void PhysicsStep(float dt) override;
    void ObjectRemoved(SceneObject& object) override;

    // Fills `out` (keeping its storage) for a screen of the given pixel size. The first frame
    // gathered starts the step tracking: a run that draws nothing pays nothing for it.
    void Gather(FrameView& out, int width, int height);

private:
    void CollectDrawables();

    bool tracking_ = false;
    StepMotion motion_;
    std::vector<const Transform*> drawables_;
    bool hasLastView_ = false;
    Mat4 lastView_{1};
};
