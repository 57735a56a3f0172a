/*
 * Draws the 3D frame from a FrameView: solid meshes first, then the sky, ground shadows,
 * see-through meshes, and last the ribbons and sprites. Meshes are copied to GPU buffers when
 * first needed, cached by address and refreshed when their version changes. DrawItems culls and
 * sorts the items, then draws each run with the same mesh and look as one instanced call. Shadows
 * and sprites are rebuilt every frame in a shared scratch array whose float order must match the
 * layouts set in Init. Init must succeed before Draw, and DrawOverlay can add sprites on top
 * without clearing.
 */
#include "backend/sdl/scene_renderer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>

#include <glm/gtc/type_ptr.hpp>

#include "backend/sdl/gl_program.h"

namespace {

// Light and fog are worked out per vertex: a software rasteriser pays for every instruction of
// every pixel, low-poly faces are flat anyway, and fog is linear in view depth (long triangles
// are split on upload so the clamp at the fog's ends stays where it belongs). A flat-shaded
// material takes each triangle's colour from one corner (the "flat" qualifier), so round
// meshes show facets.
const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aTint;
uniform mat4 uViewProj;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform highp vec3 uCameraPos;
uniform highp vec3 uCameraForward;
uniform int uUnlit;
uniform vec2 uFogLine;  // fog amount = view depth * x + y; both 0 without fog
uniform vec3 uFogColor;
FACET out vec4 vColor;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPos, 1.0);
    vec4 color = aColor * aTint;
    if (uUnlit == 0) {
        vec3 c0 = model[0].xyz, c1 = model[1].xyz, c2 = model[2].xyz;
        // The cofactor matrix keeps normals right under non-uniform scale without an inverse.
        mat3 cof = mat3(cross(c1, c2), cross(c2, c0), cross(c0, c1));
        float det = dot(c0, cross(c1, c2));
        vec3 n = normalize((det < 0.0 ? -1.0 : 1.0) * (cof * aNormal));
        float sun = max(dot(n, -uLightDir), 0.0);
        float sky = 0.5 + 0.5 * n.y;
        color.rgb *= uAmbient * mix(0.7, 1.15, sky) + uLightColor * sun * 0.85;
    }
    float fog = clamp(dot(world.xyz - uCameraPos, uCameraForward) * uFogLine.x + uFogLine.y, 0.0, 1.0);
    vColor = vec4(mix(color.rgb, uFogColor, fog), color.a);
    gl_Position = uViewProj * world;
}
)";

// The colour is finished in the vertex stage, so this only passes it on. FACET must expand to the
// same word here as in kMeshVs, or the two stages would disagree on how vColor is interpolated.
const char* kMeshFs = R"(
precision mediump float;
FACET in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

// Builds a shader from a shared body. The version line has to come first in the source, which is
// why the bodies leave it out and the define follows it. With facets FACET becomes "flat",
// otherwise nothing.
std::string MeshSource(const char* body, bool facets) {
    return std::string("#version 300 es\n#define FACET ") + (facets ? "flat" : "") + "\n" + body;
}

// A full-screen triangle; the gradient follows the height of each pixel's view ray, so the
// horizon stays where the world's horizon is whatever the camera's pitch.
const char* kSkyVs = R"(#version 300 es
uniform vec3 uRayX;   // camera right scaled by the half-width of the view at distance 1
uniform vec3 uRayY;   // camera up scaled likewise
uniform vec3 uRayZ;   // camera forward
out vec3 vRay;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    vRay = uRayZ + uRayX * p.x + uRayY * p.y;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFs = R"(#version 300 es
precision mediump float;
in highp vec3 vRay;
uniform vec3 uTop;
uniform vec3 uHorizon;
out vec4 fragColor;
void main() {
    float up = normalize(vRay).y;
    vec3 color = mix(uHorizon, uTop, sqrt(clamp(up * 1.6, 0.0, 1.0)));
    fragColor = vec4(color, 1.0);
}
)";

const char* kShadowVs = R"(#version 300 es
layout(location = 0) in vec4 aPlace;   // position, radius
layout(location = 1) in vec4 aShape;   // forward x, forward z, stretch, strength
uniform mat4 uViewProj;
out vec2 vCorner;
out float vStrength;
out highp vec3 vWorld;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1) * 2.0 - 1.0, float((gl_VertexID >> 1) & 1) * 2.0 - 1.0);
    vec3 forward = vec3(aShape.x, 0.0, aShape.y);
    vec3 right = vec3(aShape.y, 0.0, -aShape.x);
    vec3 world = aPlace.xyz + right * corner.x * aPlace.w + forward * corner.y * aPlace.w * aShape.z;
    vCorner = corner;
    vStrength = aShape.w;
    vWorld = world;
    gl_Position = uViewProj * vec4(world, 1.0);
}
)";

// The distance is measured in corner units, so a stretched quad shows an ellipse: full strength up
// to 0.55, then fading to nothing at the rim. Fog lowers the alpha instead of tinting the shadow,
// so with fog from 20 to 60 a shadow 40 away has half its strength.
const char* kShadowFs = R"(#version 300 es
precision mediump float;
in vec2 vCorner;
in float vStrength;
in highp vec3 vWorld;
uniform highp vec3 uCameraPos;
uniform vec3 uFog;
out vec4 fragColor;
void main() {
    float r = length(vCorner);
    float a = vStrength * (1.0 - smoothstep(0.55, 1.0, r));
    if (uFog.z > 0.5) {
        float f = clamp((length(vWorld - uCameraPos) - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
        a *= 1.0 - f;
    }
    fragColor = vec4(0.05, 0.07, 0.15, a);
}
)";

// Sprites and ribbons share one vertex format: position, colour and a corner for the round
// soft falloff (ribbons pass a zero corner and stay solid).
const char* kSpriteVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec3 aCorner;
uniform mat4 uViewProj;
out vec4 vColor;
out vec3 vCorner;
void main() {
    vColor = aColor;
    vCorner = aCorner;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// The shape number picks the outline, compared at half steps because it arrives as an interpolated
// float: 0 is a square, 1 a disc, 2 a diamond, 3 a five-pointed star and anything above a ring.
// The star's edge swings between 0.42 and 1 as the angle turns, with a point every 72 degrees. The
// ring is solid within 0.12 of radius 0.72 and gone at 0.25 from it.
const char* kSpriteFs = R"(#version 300 es
precision mediump float;
in vec4 vColor;
in vec3 vCorner;  // corner x, y in -1..1 and the shape (below 0: a ribbon, solid)
out vec4 fragColor;
void main() {
    vec2 p = vCorner.xy;
    float r = length(p);
    float shape = vCorner.z;
    float a = 1.0;
    if (shape < -0.5) {
        a = 1.0;
    } else if (shape < 0.5) {
        a = 1.0 - smoothstep(0.85, 1.0, max(abs(p.x), abs(p.y)));
    } else if (shape < 1.5) {
        a = 1.0 - smoothstep(0.8, 1.0, r);
    } else if (shape < 2.5) {
        a = 1.0 - smoothstep(0.85, 1.0, abs(p.x) + abs(p.y));
    } else if (shape < 3.5) {
        float t = atan(p.y, p.x);
        float edge = mix(0.42, 1.0, pow(abs(cos(2.5 * t)), 3.0));
        a = 1.0 - smoothstep(edge - 0.12, edge, r);
    } else {
        a = 1.0 - smoothstep(0.12, 0.25, abs(r - 0.72));
    }
    if (vColor.a * a <= 0.0) discard;
    fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

// 12 bytes of position, 12 of normal and 4 of colour; Upload packs by these offsets and the
// attribute pointers repeat them.
constexpr GLsizei kVertexStride = 28;  // position, normal, rgba8

// Triangles longer than this are split for the GPU copy, so the per-vertex fog and light
// follow the view closely enough; the mesh itself is left as it is.
constexpr float kLongestEdge = 12.0f;

// The working form while triangles are being split; Upload packs it down to the GPU layout
// afterwards.
struct GpuVertex {
    Vec3 position, normal;
    Color color;
};

// Averages every attribute. Opposite normals cancel out to a zero length, which cannot be
// normalised, so the first end's normal is used then.
GpuVertex Midpoint(const GpuVertex& a, const GpuVertex& b) {
    Vec3 n = a.normal + b.normal;
    float len = glm::length(n);
    return {(a.position + b.position) * 0.5f, len > 1e-6f ? n / len : a.normal,
            Color((a.color.r + b.color.r) * 0.5f, (a.color.g + b.color.g) * 0.5f, (a.color.b + b.color.b) * 0.5f,
                  (a.color.a + b.color.a) * 0.5f)};
}

// Halves the longest edge until every edge is short, keeping the winding.
void Split(std::vector<GpuVertex>& verts, std::vector<uint32_t>& out, uint32_t a, uint32_t b, uint32_t c, int depth) {
    // Corners are passed as indices, not references, because `verts` grows during the recursion
    // and may move in memory.
    float ab = glm::distance(verts[a].position, verts[b].position);
    float bc = glm::distance(verts[b].position, verts[c].position);
    float ca = glm::distance(verts[c].position, verts[a].position);
    float longest = std::max({ab, bc, ca});
    // The depth limit ends the recursion for enormous triangles, at no more than 65536 pieces from
    // one. A right triangle with legs of 20 is halved three times, its longest edge going 28.3,
    // 20, 14.1 and then 10, which leaves 8 triangles.
    if (longest <= kLongestEdge || depth >= 16) {
        out.insert(out.end(), {a, b, c});
        return;
    }
    // Rotate so that a-b is the longest edge.
    if (bc == longest) {
        // Turning the three corners round in a cycle changes which edge comes first but not the
        // winding. The comparison with `longest` can be exact because it is a copy of one of the
        // three lengths.
        std::tie(a, b, c) = std::make_tuple(b, c, a);
    } else if (ca == longest) {
        std::tie(a, b, c) = std::make_tuple(c, a, b);
    }
    // The midpoint is a finished temporary before the vector grows, so reading from `verts` in the
    // same statement is fine. Existing vertices are not changed, since other triangles may share
    // them.
    verts.push_back(Midpoint(verts[a], verts[b]));
    auto m = static_cast<uint32_t>(verts.size() - 1);
    // Both halves keep c and run in the same direction as a-b-c, which back-face culling relies
    // on.
    Split(verts, out, a, m, c, depth + 1);
    Split(verts, out, m, b, c, depth + 1);
}

// The six planes of the view volume, taken from the rows of the view-projection matrix, with their
// normals pointing inwards.
struct Frustum {
    Vec4 planes[6];
    explicit Frustum(const Mat4& m) {
        // GLM stores columns, so the transpose makes t[0] to t[3] the rows that the plane sums
        // need.
        Mat4 t = glm::transpose(m);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
        // With unit normals the plane equation gives a true distance, which can be compared with a
        // sphere's radius.
        for (auto& p : planes) p /= glm::length(Vec3(p));
    }
    // Rejects a sphere only when it lies wholly behind one plane: with radius 2, a centre 3 behind
    // is out and one 1 behind stays. A sphere just outside a corner of the view can still pass,
    // which costs a draw but loses nothing visible.
    bool Sees(Vec3 c, float r) const {
        for (const auto& p : planes) {
            if (glm::dot(Vec3(p), c) + p.w < -r) return false;
        }
        return true;
    }
};

// Clamped first, so out-of-range colours do not wrap round; adding a half rounds to nearest, so
// 0.5 becomes 128 and 1 becomes 255.
uint8_t ToByte(float v) { return static_cast<uint8_t>(math::Clamp01(v) * 255.0f + 0.5f); }
void SetColor3(GLint loc, Color c) { glUniform3f(loc, c.r, c.g, c.b); }

}  // namespace

// Needs the GL context to be current. Buffers and vertex arrays go without a check, as GL ignores
// the name 0 there.
SceneRenderer::~SceneRenderer() {
    for (auto& [key, gpu] : meshes_) Release(gpu);
    GLuint buffers[] = {instanceVbo_, shadowVbo_, spriteVbo_};
    glDeleteBuffers(3, buffers);
    GLuint arrays[] = {emptyVao_, shadowVao_, spriteVao_};
    glDeleteVertexArrays(3, arrays);
    for (GLuint p : {meshProgram_, facetProgram_, skyProgram_, shadowProgram_, spriteProgram_}) {
        if (p) glDeleteProgram(p);
    }
}

// Stops at the first program that fails to build and leaves the reason in `error`; nothing may be
// drawn after that.
bool SceneRenderer::Init(std::string& error) {
    // Both mesh programs come from the same text and differ only in FACET, so they have the same
    // uniforms and attribute locations.
    meshProgram_ = BuildProgram("mesh", MeshSource(kMeshVs, false).c_str(), MeshSource(kMeshFs, false).c_str(), error);
    if (!meshProgram_) return false;
    facetProgram_ = BuildProgram("faceted mesh", MeshSource(kMeshVs, true).c_str(), MeshSource(kMeshFs, true).c_str(),
                                 error);
    if (!facetProgram_) return false;
    skyProgram_ = BuildProgram("sky", kSkyVs, kSkyFs, error);
    if (!skyProgram_) return false;
    shadowProgram_ = BuildProgram("shadow", kShadowVs, kShadowFs, error);
    if (!shadowProgram_) return false;
    spriteProgram_ = BuildProgram("sprite", kSpriteVs, kSpriteFs, error);
    if (!spriteProgram_) return false;
    // The sky's vertices come from the vertex number, so it draws with a vertex array that has no
    // attributes. The instance buffer must exist before the first Upload, which binds it.
    glGenVertexArrays(1, &emptyVao_);
    glGenBuffers(1, &instanceVbo_);

    glGenVertexArrays(1, &shadowVao_);
    glGenBuffers(1, &shadowVbo_);
    glBindVertexArray(shadowVao_);
    glBindBuffer(GL_ARRAY_BUFFER, shadowVbo_);
    glEnableVertexAttribArray(0);
    // Eight floats per shadow, 32 bytes: position and radius first, then forward x, forward z,
    // stretch and strength from byte 16. DrawShadows writes them in this order.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(0));
    // A divisor of 1 steps the attribute once per instance, so all four corners of a quad read the
    // same shadow.
    glVertexAttribDivisor(0, 1);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(16));
    glVertexAttribDivisor(1, 1);

    glGenVertexArrays(1, &spriteVao_);
    glGenBuffers(1, &spriteVbo_);
    glBindVertexArray(spriteVao_);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_);
    glEnableVertexAttribArray(0);
    // Ten floats per vertex, 40 bytes: position, colour from byte 12, then corner and shape from
    // byte 28. The `vertex` helper in DrawSprites writes the same order.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 40, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 40, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, 40, reinterpret_cast<void*>(28));
    glBindVertexArray(0);
    return true;
}

void SceneRenderer::Release(GpuMesh& gpu) {
    if (gpu.vao) glDeleteVertexArrays(1, &gpu.vao);
    if (gpu.vbo) glDeleteBuffers(1, &gpu.vbo);
    if (gpu.ibo) glDeleteBuffers(1, &gpu.ibo);
    // Zeroed names make a second Release harmless and let Upload see that it has to create new
    // ones.
    gpu.vao = gpu.vbo = gpu.ibo = 0;
}

// Returns the GPU copy, made or refreshed if needed, or null when the mesh has no usable triangle.
// DrawItems holds the pointers while it uploads further meshes, so the container must not move its
// elements on insertion.
SceneRenderer::GpuMesh* SceneRenderer::Upload(const SharedMesh& mesh) {
    GpuMesh& gpu = meshes_[mesh.get()];
    // Marked before any early return, so a mesh that is asked for but then culled or empty still
    // counts as in use.
    gpu.lastFrame = frame_;
    // A different mesh may come to live at a freed one's address: the weak owner tells them apart.
    bool same = !gpu.owner.expired() && gpu.owner.lock() == mesh;
    // An empty mesh is remembered too: it returns null here each frame without being processed
    // again until its version changes.
    if (same && gpu.version == mesh->Version()) return gpu.indexCount > 0 ? &gpu : nullptr;
    gpu.owner = mesh;
    gpu.version = mesh->Version();
    // A changed mesh, or a new one at an old address, refills the existing buffers instead of
    // creating more.
    if (!gpu.vao) {
        glGenVertexArrays(1, &gpu.vao);
        glGenBuffers(1, &gpu.vbo);
        glGenBuffers(1, &gpu.ibo);
    }
    const Mesh& m = *mesh;
    size_t n = m.vertices.size();
    std::vector<GpuVertex> verts(n);
    // The box starts inside out so the first vertex sets both ends. It is taken from the original
    // vertices only, which is enough because midpoints lie between them.
    Vec3 lo(1e30f), hi(-1e30f);
    for (size_t i = 0; i < n; ++i) {
        verts[i].position = m.vertices[i];
        // Short normal or colour arrays are filled in with straight up and white, so a mesh may
        // leave either out.
        verts[i].normal = i < m.normals.size() ? m.normals[i] : Vec3(0, 1, 0);
        verts[i].color = i < m.colors.size() ? m.colors[i] : Color::White();
        lo = glm::min(lo, m.vertices[i]);
        hi = glm::max(hi, m.vertices[i]);
    }
    std::vector<uint32_t> indices;
    indices.reserve(m.indices.size());
    // A leftover of one or two indices is ignored: seven indices give two triangles.
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        // Checked against the original count `n`, not the size of `verts`, which grows as
        // triangles are split. Without it a bad index would read past the array in Split, or pick
        // up a midpoint.
        if (m.indices[t] < n && m.indices[t + 1] < n && m.indices[t + 2] < n) {
            Split(verts, indices, m.indices[t], m.indices[t + 1], m.indices[t + 2], 0);
        }
    }
    std::vector<uint8_t> data(verts.size() * kVertexStride);
    for (size_t i = 0; i < verts.size(); ++i) {
        uint8_t* v = data.data() + i * kVertexStride;
        const GpuVertex& g = verts[i];
        // Relies on Vec3 being three floats with no padding.
        std::memcpy(v, &g.position, 12);
        std::memcpy(v + 12, &g.normal, 12);
        uint8_t rgba[4] = {ToByte(g.color.r), ToByte(g.color.g), ToByte(g.color.b), ToByte(g.color.a)};
        std::memcpy(v + 24, rgba, 4);
    }
    gpu.indexCount = static_cast<GLsizei>(indices.size());
    // The sphere is centred on the bounding box with half its diagonal as radius, so a 2 by 2 by 1
    // box gives 1.5. It contains every vertex but is not the tightest fit. Without vertices the
    // box is still inside out, hence the zeros.
    gpu.centre = n ? (lo + hi) * 0.5f : Vec3(0);
    gpu.radius = n ? glm::length(hi - lo) * 0.5f : 0;

    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size()), data.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kVertexStride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kVertexStride, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    // Normalised, so the bytes 0 to 255 reach the shader as 0 to 1.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexStride, reinterpret_cast<void*>(24));
    // The index buffer binding is stored in the vertex array, so it must be bound while that array
    // is.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(),
                 GL_STATIC_DRAW);
    // The per-instance attributes come from the shared instance buffer; their offsets are set per draw.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // Locations 3 to 6 are the columns of the model matrix and 7 is the tint, each stepping once
    // per instance.
    for (GLuint a = 3; a <= 7; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    // Unbound so that a later buffer setup cannot change this mesh's recorded state.
    glBindVertexArray(0);
    return gpu.indexCount > 0 ? &gpu : nullptr;
}

void SceneRenderer::Draw(const FrameView& view, const std::vector<Sprite>& sprites,
                         const std::vector<Ribbon>& ribbons, int framebufferWidth,
                         int framebufferHeight) {
    // The frame number is the clock for the mesh cache: Upload stamps it and the sweep at the end
    // of Draw compares against it.
    ++frame_;
    drawCalls_ = 0;
    drawnItems_ = 0;
    glViewport(0, 0, framebufferWidth, framebufferHeight);
    // Clearing obeys the scissor and the write masks, so they are reset first; otherwise a setting
    // left by other drawing would leave part of the old frame behind.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    Color bg = view.hasCamera ? view.background : Color::Black();
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClearDepthf(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Without a camera the frame is just black, and the cache sweep is skipped as well.
    if (!view.hasCamera) return;

    glEnable(GL_DEPTH_TEST);
    // Less-or-equal rather than less, because the sky is drawn at depth 1, the same value the
    // buffer was cleared to.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Front faces run clockwise on screen, so meshes with the opposite order would show only their
    // far sides.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    DrawItems(view, false);
    // The sky goes after solid things, at the far plane, so only the pixels they left are shaded.
    if (view.clear == CameraClear::GradientSky) DrawSky(view);
    // After the solid items, so shadows darken the ground and are hidden by what stands in front,
    // and before the see-through ones, which then blend over them.
    DrawShadows(view);
    DrawItems(view, true);
    DrawSprites(view, sprites, ribbons);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);

    // Meshes nobody drew for a while give their buffers back.
    if (frame_ % 120 == 0) {
        // Runs once every 120 frames, after all drawing, because `visible_` points into the map
        // during the passes. A mesh last used in frame 1000 goes in frame 1680, the first sweep
        // more than 600 frames later; one whose owner is gone goes at the next sweep.
        for (auto it = meshes_.begin(); it != meshes_.end();) {
            if (it->second.owner.expired() || frame_ - it->second.lastFrame > 600) {
                Release(it->second);
                // Erasing gives the next entry, so the loop must not step forward as well. The GL
                // names have to be released first, as they are lost with the entry.
                it = meshes_.erase(it);
            } else {
                ++it;
            }
        }
    }
}

void SceneRenderer::DrawSky(const FrameView& view) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // The vertex numbers fix the winding of the sky triangle, so culling is off to draw it
    // whichever way round it counts.
    glDisable(GL_CULL_FACE);
    // The sky is tested against depth but does not write it.
    glDepthMask(GL_FALSE);
    glUseProgram(skyProgram_);
    glm::mat3 basis = glm::transpose(glm::mat3(view.view));  // camera right, up, forward in the world
    // The projection's first two diagonal entries are 1/tan of the half angles.
    float sx = view.projection[0][0] != 0 ? 1.0f / view.projection[0][0] : 1.0f;
    float sy = view.projection[1][1] != 0 ? 1.0f / view.projection[1][1] : 1.0f;
    Vec3 rx = basis[0] * sx, ry = basis[1] * sy, rz = basis[2];
    glUniform3f(glGetUniformLocation(skyProgram_, "uRayX"), rx.x, rx.y, rx.z);
    glUniform3f(glGetUniformLocation(skyProgram_, "uRayY"), ry.x, ry.y, ry.z);
    glUniform3f(glGetUniformLocation(skyProgram_, "uRayZ"), rz.x, rz.y, rz.z);
    SetColor3(glGetUniformLocation(skyProgram_, "uTop"), view.skyTop);
    // With fog on, the horizon takes the fog colour, so distant things that have faded into fog
    // meet a sky of the same colour.
    SetColor3(glGetUniformLocation(skyProgram_, "uHorizon"), view.fog ? view.fogColor : view.skyHorizon);
    glBindVertexArray(emptyVao_);
    // Vertices 0 to 2 become (-1,-1), (3,-1) and (-1,3), one triangle large enough to cover the
    // screen.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++drawCalls_;
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
}

// Uniforms go to the program in use, so the caller must call glUseProgram with the same program
// first.
void SceneRenderer::SetLookUniforms(GLuint program, const FrameView& view) {
    Mat4 vp = view.projection * view.view;
    glUniformMatrix4fv(glGetUniformLocation(program, "uViewProj"), 1, GL_FALSE, glm::value_ptr(vp));
    // A scene without a light gets a fixed dim one from above, so shapes can still be told apart.
    // The direction is normalised next and so must not be zero.
    Vec3 d = view.hasLight ? view.lightDirection : Vec3(0.3f, -1, 0.4f);
    d = glm::normalize(d);
    glUniform3f(glGetUniformLocation(program, "uLightDir"), d.x, d.y, d.z);
    Color lc = view.hasLight ? view.lightColor : Color(0.6f, 0.6f, 0.6f);
    SetColor3(glGetUniformLocation(program, "uLightColor"), lc);
    SetColor3(glGetUniformLocation(program, "uAmbient"), view.ambient);
    glUniform3f(glGetUniformLocation(program, "uCameraPos"), view.cameraPosition.x, view.cameraPosition.y,
                view.cameraPosition.z);
    Vec3 f = glm::transpose(glm::mat3(view.view))[2];
    glUniform3f(glGetUniformLocation(program, "uCameraForward"), f.x, f.y, f.z);
    // The fog amount is linear in view depth, so the vertex stage can hand it on and the
    // pixel stage only clamps and mixes.
    float span = std::max(view.fogEnd - view.fogStart, 1e-3f);
    // With fog from 20 to 60 the scale is 0.025 and the bias -0.5, so a depth of 20 gives 0, 40
    // gives 0.5 and 60 gives 1. The minimum span avoids dividing by zero when both ends are equal.
    // Without fog both are 0, and so is the amount.
    float scale = view.fog ? 1.0f / span : 0.0f, bias = view.fog ? -view.fogStart / span : 0.0f;
    glUniform2f(glGetUniformLocation(program, "uFogLine"), scale, bias);
    SetColor3(glGetUniformLocation(program, "uFogColor"), view.fogColor);
}

// Draws either the solid or the see-through items. The steps depend on each other: upload and
// cull, sort by key, order the groups, fill the instance buffer in that order, then draw run by
// run.
void SceneRenderer::DrawItems(const FrameView& view, bool transparent) {
    Frustum frustum(view.projection * view.view);
    Vec3 forward = glm::transpose(glm::mat3(view.view))[2];
    visible_.clear();
    for (const DrawItem& item : view.items) {
        if (item.transparent != transparent || !item.mesh) continue;
        // Uploading comes before culling because the bounding sphere is worked out there.
        GpuMesh* gpu = Upload(item.mesh);
        if (!gpu) continue;
        Vec3 c = Vec3(item.model * Vec4(gpu->centre, 1));
        // The largest axis scale keeps the sphere big enough under uneven scaling: a radius of 1.5
        // scaled by 1, 3 and 2 becomes 4.5.
        float scale = std::max({glm::length(Vec3(item.model[0])), glm::length(Vec3(item.model[1])),
                                glm::length(Vec3(item.model[2]))});
        if (!frustum.Sees(c, gpu->radius * scale)) continue;
        // By the centre: a huge ground plane reaches right up to the camera but hides little.
        visible_.push_back({&item, gpu, glm::dot(c - view.cameraPosition, forward)});
    }
    if (visible_.empty()) return;
    // Items with equal keys can share one draw: same buffers, same program and same unlit flag.
    // The model matrix and colour may differ, as they are per instance.
    auto key = [](const Visible& v) {
        return std::make_tuple(v.gpu, static_cast<int>(v.item->shading), v.item->unlit);
    };
    // Grouping by mesh and look turns many objects into one instanced draw each. Solid groups go
    // nearest first, so the depth test spares the shading of what they hide (a software
    // rasteriser spends most of a frame shading pixels). See-through groups go farthest first,
    // each drawn back to front: blending needs what is behind to be there already, and what one
    // kind of see-through thing rarely overlaps is another kind (fog beside the road, glows on it).
    auto byKey = [&](const Visible& a, const Visible& b) {
        if (key(a) != key(b)) return key(a) < key(b);
        return transparent && a.depth > b.depth;
    };
    std::stable_sort(visible_.begin(), visible_.end(), byKey);
    groups_.clear();
    // Each pass takes one run of equal keys and records its range in `visible_` with its nearest
    // and farthest depth.
    for (size_t i = 0; i < visible_.size();) {
        size_t j = i;
        float nearest = visible_[i].depth, farthest = visible_[i].depth;
        for (; j < visible_.size() && key(visible_[j]) == key(visible_[i]); ++j) {
            nearest = std::min(nearest, visible_[j].depth);
            farthest = std::max(farthest, visible_[j].depth);
        }
        // The groups are sorted upwards, so the farthest depth is negated to put far see-through
        // groups first: depths of 50 and 30 become -50 and -30.
        groups_.push_back({transparent ? -farthest : nearest, i, j});
        i = j;
    }
    std::stable_sort(groups_.begin(), groups_.end(), [](const Group& a, const Group& b) { return a.order < b.order; });
    sorted_.clear();
    // The group ranges are positions in the old `visible_`, so the new order is built beside it
    // and swapped in only when complete.
    for (const Group& g : groups_) sorted_.insert(sorted_.end(), visible_.begin() + g.begin, visible_.begin() + g.end);
    visible_.swap(sorted_);
    instances_.clear();
    // Instance i belongs to visible_[i]; the draw loop uses that to find where a group's data
    // starts.
    for (const Visible& v : visible_) instances_.push_back({v.item->model, v.item->color});

    // Both programs get the frame's values up front, so the loop can switch between them without
    // setting these again.
    for (GLuint program : {meshProgram_, facetProgram_}) {
        glUseProgram(program);
        SetLookUniforms(program, view);
    }
    // Starts as no program, so the first group selects its own whatever was left in use above.
    GLuint current = 0;
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(Instance)), instances_.data(),
                 GL_STREAM_DRAW);
    if (transparent) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // See-through items are still hidden by solid ones in front, but without depth writes they
        // do not cut holes in each other.
        glDepthMask(GL_FALSE);
    }
    size_t i = 0;
    // Finds the runs again in the final order. Two neighbouring groups cannot merge, since the
    // first sort put all items of one key into a single group.
    while (i < visible_.size()) {
        size_t j = i + 1;
        while (j < visible_.size() && key(visible_[j]) == key(visible_[i])) ++j;
        const Visible& v = visible_[i];
        glBindVertexArray(v.gpu->vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        // The plain instanced draw starts at instance 0, so the pointers are moved to the group's
        // first instance instead. A group starting at i = 3 begins three Instances into the
        // buffer. The matrix is read as four columns of 16 bytes from the start of Instance.
        auto base = static_cast<uintptr_t>(i * sizeof(Instance));
        for (GLuint col = 0; col < 4; ++col) {
            glVertexAttribPointer(3 + col, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(base + col * 16));
        }
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(base + offsetof(Instance, color)));
        GLuint program = v.item->shading == Shading::Flat ? facetProgram_ : meshProgram_;
        if (program != current) {
            glUseProgram(program);
            current = program;
        }
        // Set for every group, because the program remembers the value from the group before.
        glUniform1i(glGetUniformLocation(program, "uUnlit"), v.item->unlit ? 1 : 0);
        glDrawElementsInstanced(GL_TRIANGLES, v.gpu->indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(j - i));
        ++drawCalls_;
        drawnItems_ += static_cast<int>(j - i);
        i = j;
    }
    if (transparent) {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
}

// Draws all ground shadows as one instanced call and puts back the depth, culling and blending
// state that the later passes expect.
void SceneRenderer::DrawShadows(const FrameView& view) {
    if (view.shadows.empty()) return;
    scratch_.clear();
    for (const ShadowItem& s : view.shadows) {
        scratch_.insert(scratch_.end(), {s.position.x, s.position.y, s.position.z, s.radius, s.forward.x, s.forward.z,
                                         s.stretch, s.strength});
    }
    glUseProgram(shadowProgram_);
    Mat4 vp = view.projection * view.view;
    glUniformMatrix4fv(glGetUniformLocation(shadowProgram_, "uViewProj"), 1, GL_FALSE, glm::value_ptr(vp));
    glUniform3f(glGetUniformLocation(shadowProgram_, "uCameraPos"), view.cameraPosition.x, view.cameraPosition.y,
                view.cameraPosition.z);
    // The third value is a switch: the shader ignores the two distances unless it is above 0.5.
    glUniform3f(glGetUniformLocation(shadowProgram_, "uFog"), view.fogStart, view.fogEnd, view.fog ? 1.0f : 0.0f);
    glBindVertexArray(shadowVao_);
    glBindBuffer(GL_ARRAY_BUFFER, shadowVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * 4), scratch_.data(), GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    // Darkens the colour but leaves the target's alpha as it was.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pulls the quads slightly towards the camera in depth, so a shadow lying on the ground does
    // not flicker against it.
    glPolygonOffset(-1, -2);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(view.shadows.size()));
    ++drawCalls_;
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Draws sprites over the finished frame with no depth test, so nothing in the scene hides them.
// Call it after Draw, which clears the picture and resets the draw count that this adds to.
void SceneRenderer::DrawOverlay(const FrameView& view, const std::vector<Sprite>& sprites,
                                int framebufferWidth, int framebufferHeight) {
    if (!view.hasCamera || sprites.empty()) return;
    static const std::vector<Ribbon> kNoRibbons;
    glViewport(0, 0, framebufferWidth, framebufferHeight);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    DrawSprites(view, sprites, kNoRibbons);
    glBindVertexArray(0);
}

// Turns ribbons and sprites into plain triangles in world space. It leaves the depth test as the
// caller set it: on from Draw, off from DrawOverlay.
void SceneRenderer::DrawSprites(const FrameView& view, const std::vector<Sprite>& sprites,
                                const std::vector<Ribbon>& ribbons) {
    if (sprites.empty() && ribbons.empty()) return;
    glm::mat3 camera = glm::transpose(glm::mat3(view.view));
    Vec3 right = camera[0], up = camera[1];
    scratch_.clear();
    auto vertex = [&](Vec3 p, Color c, float cx, float cy, float shape) {
        scratch_.insert(scratch_.end(), {p.x, p.y, p.z, c.r, c.g, c.b, c.a, cx, cy, shape});
    };
    for (const Ribbon& ribbon : ribbons) {
        const auto& pts = ribbon.points;
        // A ribbon with a normal lies flat across it, like a mark on the ground; one with a zero
        // normal turns its width to face the camera.
        bool flat = glm::dot(ribbon.normal, ribbon.normal) > 1e-8f;
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            const RibbonPoint& a = pts[i];
            const RibbonPoint& b = pts[i + 1];
            Vec3 along = b.position - a.position;
            // Two points in the same place have no direction to build a side from. A ribbon with
            // fewer than two points gives no segments at all.
            if (glm::dot(along, along) < 1e-10f) continue;
            Vec3 side = glm::cross(along, flat ? ribbon.normal : view.cameraPosition - a.position);
            float len = glm::length(side);
            // The cross product vanishes when the segment runs along the normal or straight at the
            // camera, so a fixed axis stands in to avoid dividing by zero.
            side = len > 1e-6f ? side / len : Vec3(1, 0, 0);
            // Each end has its own width and colour, so a ribbon can taper and fade along its
            // length.
            Vec3 sa = side * (a.width * 0.5f), sb = side * (b.width * 0.5f);
            vertex(a.position - sa, a.color, 0, 0, -1);
            vertex(a.position + sa, a.color, 0, 0, -1);
            vertex(b.position + sb, b.color, 0, 0, -1);
            vertex(a.position - sa, a.color, 0, 0, -1);
            vertex(b.position + sb, b.color, 0, 0, -1);
            vertex(b.position - sb, b.color, 0, 0, -1);
        }
    }
    // Alpha-blended sprites with the ribbons, then the additive ones: two draws at most.
    size_t alphaEnd = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (const Sprite& s : sprites) {
            if (s.additive != (pass == 1)) continue;
            float a = s.rotationDegrees * math::kDeg2Rad;
            // Turns the camera's right and up axes in the view plane, so a sprite always faces the
            // camera; 90 degrees counter-clockwise sends right to up. `size` is the full edge
            // length, hence the half.
            Vec3 r = (right * std::cos(a) + up * std::sin(a)) * (s.size * 0.5f);
            Vec3 u = (up * std::cos(a) - right * std::sin(a)) * (s.size * 0.5f);
            Vec3 p00 = s.position - r - u, p10 = s.position + r - u, p11 = s.position + r + u,
                 p01 = s.position - r + u;
            // The number of the shape value is what kSpriteFs compares, so the enum's order and
            // the shader's branches must change together.
            auto shape = static_cast<float>(s.shape);
            vertex(p00, s.color, -1, -1, shape);
            vertex(p10, s.color, 1, -1, shape);
            vertex(p11, s.color, 1, 1, shape);
            vertex(p00, s.color, -1, -1, shape);
            vertex(p11, s.color, 1, 1, shape);
            vertex(p01, s.color, -1, 1, shape);
        }
        // Ten floats make a vertex. A ribbon of three points gives 12 vertices and two alpha
        // sprites 12 more, so the additive part starts at vertex 24.
        if (pass == 0) alphaEnd = scratch_.size() / 10;
    }
    size_t total = scratch_.size() / 10;
    // Ribbons without a usable segment can leave nothing to draw even though the lists were not
    // empty.
    if (total == 0) return;
    glUseProgram(spriteProgram_);
    Mat4 vp = view.projection * view.view;
    glUniformMatrix4fv(glGetUniformLocation(spriteProgram_, "uViewProj"), 1, GL_FALSE, glm::value_ptr(vp));
    glBindVertexArray(spriteVao_);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * 4), scratch_.data(), GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    if (alphaEnd > 0) {
        // Within this draw later triangles cover earlier ones: ribbons first, then sprites in the
        // order given, as nothing is sorted by depth here.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(alphaEnd));
        ++drawCalls_;
    }
    if (total > alphaEnd) {
        // Adds light and keeps all of what is behind, so the order among these sprites does not
        // matter.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(alphaEnd), static_cast<GLsizei>(total - alphaEnd));
        ++drawCalls_;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}
