/*
 * Holds the rules of the rendering components and the fog settings, and gathers what a frame is to
 * show into a FrameView. Once a first frame has been gathered, BeforePhysicsStep notes where the
 * drawn things stand and PhysicsStep turns that into motions, so that Gather can place moved
 * things between the two poses. The camera comes first in Gather, since without one no meshes or
 * shadows are listed. The static settings reach the current engine's RenderWorld; with no engine
 * the getters give fixed values and the setters do nothing.
 */
#include "platform/rendering.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/engine.h"
#include "engine/rendering/render_world.h"
#include "platform/input.h"
#include "platform/time.h"

// ---- MeshRenderer ----

MeshRenderer::MeshRenderer() : material_(std::make_shared<Material>()) {}
MeshRenderer::MeshRenderer(MaterialHandle sharedMaterial)
    : material_(sharedMaterial ? std::move(sharedMaterial) : std::make_shared<Material>()) {}
MeshRenderer::MeshRenderer(Color color, Shading shading) : material_(std::make_shared<Material>(color, shading)) {
    ownsMaterial_ = true;
}

void MeshRenderer::SetSharedMaterial(MaterialHandle material) {
    material_ = material ? std::move(material) : std::make_shared<Material>();
    ownsMaterial_ = false;
}

// The first call puts a private copy in place of a shared material, so edits through the reference
// do not reach other renderers; later calls return that same copy.
Material& MeshRenderer::GetMaterial() {
    if (!ownsMaterial_) {
        material_ = std::make_shared<Material>(*material_);
        ownsMaterial_ = true;
    }
    return *material_;
}

void MeshRenderer::SetMaterial(const Material& material) {
    material_ = std::make_shared<Material>(material);
    ownsMaterial_ = true;
}

// ---- Camera ----

void Camera::SetFieldOfView(float degrees) {
    if (!std::isfinite(degrees)) return;
    fieldOfView_ = math::Clamp(degrees, 1e-3f, 179.0f);
}

bool Camera::SetClipPlanes(float nearClip, float farClip) {
    // The tests are written negated so that NaN fails them too; on failure both planes keep their
    // old values.
    if (!(nearClip > 0) || !(farClip > nearClip) || !std::isfinite(farClip)) return false;
    near_ = nearClip;
    far_ = farClip;
    return true;
}

namespace {
std::vector<Ref<Camera>>& CameraList() {
    static std::vector<Ref<Camera>> cameras;
    return cameras;
}
}  // namespace

void Camera::EngineCreated() {
    auto& cameras = CameraList();
    // Clearing out dead references here keeps the list from growing without end. The rest stay in
    // order of creation, which Main relies on.
    std::erase_if(cameras, [](const Ref<Camera>& c) { return !c; });
    cameras.push_back(Ref<Camera>(this));
}

// A usable camera tagged MainCamera wins at once; failing that, the usable one created first is
// taken.
Camera* Camera::Main() {
    Camera* first = nullptr;
    for (const Ref<Camera>& ref : CameraList()) {
        Camera* c = ref.Get();
        if (!c || !c->Enabled() || c->IsPendingRemoval() || !c->Owner().ActiveInHierarchy()) continue;
        if (c->Owner().CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

Mat4 Camera::ViewMatrix() const {
    const Transform& t = GetTransform();
    Vec3 eye = t.Position();
    return glm::lookAtLH(eye, eye + t.Forward(), t.Up());
}

Mat4 Camera::ProjectionMatrix(float aspect) const {
    if (!(aspect > 0) || !std::isfinite(aspect)) aspect = 1;
    return glm::perspectiveLH_NO(fieldOfView_ * math::kDeg2Rad, aspect, near_, far_);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    Vec4 clip = ProjectionMatrix(h > 0 ? w / h : 1) * ViewMatrix() * Vec4(world, 1);
    float depth = glm::dot(world - GetTransform().Position(), GetTransform().Forward());
    // A point level with the camera has w near 0 and cannot be projected, so the middle of the
    // screen stands in. In the normal case ndc 0 maps to the middle and y grows upwards; depth is
    // negative behind the camera.
    if (std::abs(clip.w) < 1e-9f) return {w * 0.5f, h * 0.5f, depth};
    Vec3 ndc = Vec3(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * w, (ndc.y * 0.5f + 0.5f) * h, depth};
}

// ---- DirectionalLight ----

DirectionalLight* DirectionalLight::Main() {
    Engine* engine = Engine::CurrentOrNull();
    if (!engine) return nullptr;
    DirectionalLight* found = nullptr;
    engine->ForEachLoadedObject([&](SceneObject& o) {
        if (!found && o.ActiveInHierarchy()) found = o.GetComponent<DirectionalLight>();
    });
    return found;
}

// ---- RenderSettings ----

namespace {
RenderWorld* World() {
    Engine* engine = Engine::CurrentOrNull();
    return engine ? &engine->System<RenderWorld>() : nullptr;
}
}  // namespace

RenderStats RenderStats::LastFrame() { return World() ? World()->lastFrame : RenderStats(); }

bool RenderSettings::FogEnabled() { return World() && World()->fog; }
void RenderSettings::SetFogEnabled(bool enabled) {
    if (auto* w = World()) w->fog = enabled;
}
Color RenderSettings::FogColor() { return World() ? World()->fogColor : Color::White(); }
void RenderSettings::SetFogColor(Color color) {
    if (auto* w = World()) w->fogColor = color;
}
float RenderSettings::FogStart() { return World() ? World()->fogStart : 0; }
float RenderSettings::FogEnd() { return World() ? World()->fogEnd : 0; }
bool RenderSettings::SetFogRange(float start, float end) {
    auto* w = World();
    // Accepts only 0 <= start < end with a finite end; NaN fails the negated tests, and a refused
    // range leaves the old one.
    if (!w || !(start >= 0) || !(end > start) || !std::isfinite(end)) return false;
    w->fogStart = start;
    w->fogEnd = end;
    return true;
}

// ---- gathering a frame ----

namespace {
// What a frame draws of an object: its mesh, its blob shadow.
const MeshRenderer* DrawnMesh(const SceneObject& o) {
    const auto* renderer = o.GetComponent<MeshRenderer>();
    const auto* holder = o.GetComponent<MeshHolder>();
    return renderer && renderer->Enabled() && holder && holder->HasMesh() ? renderer : nullptr;
}

// The view from a camera placed by `world`, as Camera::ViewMatrix makes it from its transform.
Mat4 ViewFrom(const Mat4& world) {
    // Columns 3, 2 and 1 hold the position, the forward and the up axis; normalising takes out the
    // object's scale.
    Vec3 eye(world[3]);
    Vec3 forward = glm::normalize(Vec3(world[2]));
    Vec3 up = glm::normalize(Vec3(world[1]));
    return glm::lookAtLH(eye, eye + forward, up);
}
}  // namespace

void RenderWorld::CollectDrawables() {
    drawables_.clear();
    // The camera is tracked too, or the view would jump from step to step while the things in it
    // move smoothly.
    if (Camera* camera = Camera::Main()) drawables_.push_back(&camera->GetTransform());
    Engine::Current().ForEachLoadedObject([&](SceneObject& o) {
        if (!o.ActiveInHierarchy()) return;
        if (DrawnMesh(o) || o.GetComponent<BlobShadow>()) drawables_.push_back(&o.GetTransform());
    });
}

void RenderWorld::BeforePhysicsStep() {
    if (!tracking_) return;
    CollectDrawables();
    motion_.BeginStep(drawables_);
}

void RenderWorld::PhysicsStep(float) {
    if (tracking_) motion_.EndStep();
}

void RenderWorld::ObjectRemoved(SceneObject& object) {
    // The motions keep raw pointers to transforms, so they must be dropped before the object is
    // gone.
    if (tracking_) motion_.Forget(object.GetTransform());
}

void RenderWorld::Gather(FrameView& out, int width, int height) {
    tracking_ = true;
    const Engine::Clock& clock = Engine::Current().GetClock();
    // How far the clock is into the next step; where the last step left things when switched off.
    const float alpha = drawBetweenSteps ? static_cast<float>(clock.accumulator / Time::kPhysicsStep) : 1.0f;
    // Takes back the part of the step not yet due: after a move of 1 to x = 5, an alpha of 0.25
    // draws the object at 4.25.
    auto placement = [&](const Transform& t) { return motion_.Drawn(t, t.LocalToWorldMatrix(), alpha); };

    out.width = width;
    out.height = height;
    out.items.clear();
    out.shadows.clear();
    out.fog = fog;
    out.fogColor = fogColor;
    out.fogStart = fogStart;
    out.fogEnd = fogEnd;

    Camera* camera = Camera::Main();
    out.hasCamera = camera != nullptr;
    if (camera) {
        const Transform& t = camera->GetTransform();
        if (motion_.Moved(t)) {
            Mat4 world = placement(t);
            out.view = ViewFrom(world);
            out.cameraPosition = Vec3(world[3]);
        } else {
            out.view = camera->ViewMatrix();
            out.cameraPosition = t.Position();
        }
        out.projection = camera->ProjectionMatrix(height > 0 ? float(width) / float(height) : 1.0f);
        out.farClip = camera->FarClip();
        out.clear = camera->clear;
        out.background = camera->background;
        out.skyTop = camera->skyTop;
        out.skyHorizon = camera->skyHorizon;
        // The same view again while things move is a frame the player sees as a hitch.
        if (hasLastView_ && out.view == lastView_ && motion_.AnythingMoved() && clock.timeScale > 0) {
            ++lastFrame.repeatedFrames;
        }
        lastView_ = out.view;
        hasLastView_ = true;
    }
    DirectionalLight* light = DirectionalLight::Main();
    out.hasLight = light != nullptr;
    // Without a light these fields keep what an earlier frame left in a reused view, so hasLight
    // has to be read first; the same goes for the camera fields and hasCamera.
    if (light) {
        out.lightDirection = glm::normalize(light->GetTransform().Forward());
        float k = light->intensity;
        out.lightColor = Color(light->color.r * k, light->color.g * k, light->color.b * k);
        out.ambient = light->ambient;
    }
    if (!camera) return;

    Engine::Current().ForEachLoadedObject([&](SceneObject& o) {
        if (!o.ActiveInHierarchy()) return;
        const Transform& t = o.GetTransform();
        if (const MeshRenderer* renderer = DrawnMesh(o)) {
            // The dereference relies on material_ not being null: constructors and setters put a
            // new material in place of an empty handle.
            const Material& m = *renderer->GetSharedMaterial();
            DrawItem item;
            item.source = &t;
            item.mesh = o.GetComponent<MeshHolder>()->GetMesh();
            item.model = placement(t);
            item.color = m.color;
            item.shading = m.shading;
            item.unlit = m.unlit;
            // A colour alpha of 0.5 is enough to make the item transparent, even when the
            // material's flag is off.
            item.transparent = m.transparent || m.color.a < 0.999f;
            out.items.push_back(std::move(item));
        }
        if (auto* shadow = o.GetComponent<BlobShadow>()) {
            ShadowItem s;
            Vec3 position = motion_.Moved(t) ? Vec3(placement(t)[3]) : t.Position();
            s.position = position + Vec3(0, shadow->heightOffset, 0);
            Vec3 f = t.Forward();
            f.y = 0;
            // The shadow turns with the object's heading on the ground; an object that looks
            // straight up or down has none and gets +z.
            s.forward = glm::length(f) > 1e-4f ? glm::normalize(f) : Vec3(0, 0, 1);
            Vec3 scale = t.LossyScale();
            // The larger horizontal scale counts, whatever its sign: radius 0.8 under scale (2, 1,
            // -3) gives 2.4.
            s.radius = shadow->radius * std::max(std::abs(scale.x), std::abs(scale.z));
            s.stretch = shadow->stretch;
            s.strength = math::Clamp01(shadow->strength);
            out.shadows.push_back(s);
        }
    });
}
