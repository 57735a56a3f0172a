// Draws the 3D part of a frame: the sky, the meshes (instanced by mesh and look), blob
// shadows, and camera-facing sprites and ribbons for effects.
#pragma once

#include <GLES3/gl3.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/sdl/gpu_mesh_cache.h"
#include "engine/rendering/render_world.h"

enum class SpriteShape { Square, Circle, Diamond, Star, Ring };

// A camera-facing shape in the world (a particle).
struct Sprite {
    Vec3 position{0};
    float size = 1;
    Color color;
    float rotationDegrees = 0;
    SpriteShape shape = SpriteShape::Circle;
    bool additive = false;  // adds light, never darkens (sparkles)
};

// A strip in the world, as wide as `width` at each point, faded by the colours' alpha (a trail).
struct RibbonPoint {
    Vec3 position{0};
    float width = 0.2f;
    Color color;
};
struct Ribbon {
    // Non-zero: the strip lies flat across this normal (marks on the road); zero: faces the camera.
    Vec3 normal{0, 1, 0};
    std::vector<RibbonPoint> points;
};

class SceneRenderer {
public:
    SceneRenderer() = default;
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    bool Init(std::string& error);
    // Clears to the camera's background (or draws its sky) and draws everything in `view`.
    // Sprites and ribbons are drawn last, blended, in world space.
    void Draw(const FrameView& view, const std::vector<Sprite>& sprites,
              const std::vector<Ribbon>& ribbons, int framebufferWidth, int framebufferHeight);
    // Sprites seen through the camera of `view` but drawn over whatever the frame holds already
    // (after the canvas): no depth test, so neither the scene nor a menu panel hides them. They
    // stay inside `clip` (framebuffer pixels, origin bottom left): off a banner's strip.
    void DrawOverlay(const FrameView& view, const std::vector<Sprite>& sprites, int framebufferWidth,
                     int framebufferHeight, const Rect& clip);
    // Draws since the last Draw, overlays included.
    int DrawCalls() const { return drawCalls_; }
    int DrawnItems() const { return drawnItems_; }
    size_t CachedMeshes() const { return meshes_.Size(); }

private:
    struct Instance {
        Mat4 model;
        Color color;
    };
    void DrawSky(const FrameView& view);
    void DrawItems(const FrameView& view, bool transparent);
    void DrawShadows(const FrameView& view);
    void DrawSprites(const FrameView& view, const std::vector<Sprite>& sprites,
                     const std::vector<Ribbon>& ribbons);
    void SetLookUniforms(GLuint program, const FrameView& view);

    GLuint meshProgram_ = 0, facetProgram_ = 0, skyProgram_ = 0, shadowProgram_ = 0;
    // Ribbons first, then one a sprite shape in SpriteShape's order.
    static constexpr int kSpritePrograms = 6;
    GLuint spritePrograms_[kSpritePrograms] = {};
    GLuint emptyVao_ = 0;
    GLuint instanceVbo_ = 0;
    GLuint shadowVao_ = 0, shadowVbo_ = 0;
    GLuint spriteVao_ = 0, spriteVbo_ = 0;
    GpuMeshCache meshes_;
    long long frame_ = 0;
    int drawCalls_ = 0;
    int drawnItems_ = 0;

    // Scratch kept between frames so a frame allocates nothing once warmed up.
    struct Visible {
        const DrawItem* item;
        GpuMesh* gpu;
        float depth;
    };
    struct Group {
        float order;  // drawn in ascending order
        size_t begin, end;
    };
    std::vector<Visible> visible_, sorted_;
    std::vector<Group> groups_;
    std::vector<Instance> instances_;
    std::vector<float> scratch_;
    // Sprite vertices drawn with one program and blend, in the order they were queued.
    struct SpriteRun {
        int program;
        bool additive;
        size_t first, count;
    };
    std::vector<SpriteRun> spriteRuns_;
};
