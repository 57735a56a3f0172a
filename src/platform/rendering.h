// What a scene object looks like: its mesh, its material, the camera that sees it, the sun that
// lights it and the fog that fades it into the sky. The backend draws from these each frame;
// headless runs keep the same state so the game reads and writes it identically.
#pragma once

#include <memory>
#include <string>

#include "platform/math.h"
#include "platform/mesh.h"
#include "platform/scene_object.h"

enum class Shading { Flat, Smooth };

// Surface look. Copy freely: a material is a small value; renderers share one through a handle.
struct Material {
    std::string name;
    Color color = Color::White();
    Shading shading = Shading::Flat;
    bool unlit = false;        // colour as is, no light and no shadow darkening
    bool transparent = false;  // blended by the colour's alpha, drawn after solid things

    Material() = default;
    explicit Material(Color c, Shading s = Shading::Flat) : color(c), shading(s) {}
};
using MaterialHandle = std::shared_ptr<Material>;
inline MaterialHandle MakeMaterial(Color c, Shading s = Shading::Flat) { return std::make_shared<Material>(c, s); }

// Holds the mesh an object shows (and that a convex mesh collider can be made from).
class MeshHolder : public Component {
public:
    MeshHolder() = default;
    explicit MeshHolder(SharedMesh mesh) : mesh_(std::move(mesh)) {}
    const SharedMesh& GetMesh() const { return mesh_; }
    void SetMesh(SharedMesh mesh) { mesh_ = std::move(mesh); }
    bool HasMesh() const { return mesh_ && !mesh_->Empty(); }

private:
    SharedMesh mesh_;
};

// Draws the object's MeshHolder mesh with a material.
class MeshRenderer : public Component {
public:
    MeshRenderer();
    explicit MeshRenderer(MaterialHandle sharedMaterial);
    explicit MeshRenderer(Color color, Shading shading = Shading::Flat);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    // The material as shared with other renderers (a template's instances share one):
    // changing it changes all of them.
    const MaterialHandle& GetSharedMaterial() const { return material_; }
    void SetSharedMaterial(MaterialHandle material);
    // This renderer's own material. The first call copies the shared one, so what is changed
    // through it stays with this renderer.
    Material& GetMaterial();
    void SetMaterial(const Material& material);
    Color GetColor() const { return material_ ? material_->color : Color::White(); }
    void SetColor(Color color) { GetMaterial().color = color; }
    bool OwnsMaterial() const { return ownsMaterial_; }

private:
    MaterialHandle material_;
    bool ownsMaterial_ = false;
    bool enabled_ = true;
};

// A soft dark disc on the ground under the object, the casual way to seat cars and
// characters on the road without a shadow map.
class BlobShadow : public Component {
public:
    float radius = 0.8f;
    float strength = 0.35f;     // darkness at the centre, 0..1
    float heightOffset = 0.02f; // above the object's origin, to stay clear of the road surface
    float stretch = 1.0f;       // length along the object's forward axis relative to its width
};

enum class CameraClear { SolidColor, GradientSky };

class Camera : public Component {
public:
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    // Vertical field of view in degrees, kept within (0, 179].
    float FieldOfView() const { return fieldOfView_; }
    void SetFieldOfView(float degrees);
    float NearClip() const { return near_; }
    float FarClip() const { return far_; }
    // Bad planes (near <= 0, far <= near) are refused and the old ones kept.
    bool SetClipPlanes(float nearClip, float farClip);

    CameraClear clear = CameraClear::GradientSky;
    Color background = Color::Hex(0x9fd8ff);  // the solid clear colour
    Color skyTop = Color::Hex(0x5fb4ff);
    Color skyHorizon = Color::Hex(0xdff3ff);

    // The camera the game sees through: an enabled camera on an active object tagged
    // "MainCamera", else the first enabled camera on an active object; none when there is none.
    static Camera* Main();

    Mat4 ViewMatrix() const;
    Mat4 ProjectionMatrix(float aspect) const;
    // World point to screen pixels (origin bottom left) and the distance in front of the camera.
    Vec3 WorldToScreenPoint(Vec3 world) const;

protected:
    // Cameras keep a list of themselves: the main camera is asked for every frame.
    void EngineCreated() override;

private:
    bool enabled_ = true;
    float fieldOfView_ = 60.0f;
    float near_ = 0.3f;
    float far_ = 1000.0f;
};

// The sun. It shines along its transform's forward axis. One is used: the first active one.
class DirectionalLight : public Component {
public:
    Color color = Color::Hex(0xfff4e0);
    float intensity = 1.0f;
    Color ambient = Color::Hex(0x8a96b8);  // light from everywhere, so shaded sides stay readable
    static DirectionalLight* Main();
};

// What the window's renderer did for the frame it showed last: its draw calls, the time the
// drawing and showing took the game's thread, and the wall time from the frame shown before it to
// this one, whatever clock the game runs on. All zero when nothing draws (headless runs).
struct RenderStats {
    int drawCalls = 0;
    float milliseconds = 0;
    float frameMilliseconds = 0;  // zero until two frames were shown
    // Frames, since the engine started, that showed the same view as the one before while the
    // game ran and something moved: each one a visible hitch.
    long long repeatedFrames = 0;

    static RenderStats LastFrame();
};

// Scene-wide look: linear distance fog from `FogStart` (no fog) to `FogEnd` (fog colour).
class RenderSettings {
public:
    static bool FogEnabled();
    static void SetFogEnabled(bool enabled);
    static Color FogColor();
    static void SetFogColor(Color color);
    static float FogStart();
    static float FogEnd();
    // A range with end <= start or a negative start is refused and the old one kept.
    static bool SetFogRange(float start, float end);
};
