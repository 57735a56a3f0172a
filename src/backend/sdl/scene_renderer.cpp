/*
 * Draws a frame of the 3D scene with OpenGL, then, on request, extra sprites on top of it. Init
 * builds the programs and vertex layouts and has to succeed before anything is drawn. Draw clears
 * the target and runs solid items, sky, blob shadows, see-through items and sprites in that order,
 * each step relying on the depth and blend state the one before left behind. DrawOverlay adds
 * sprites to the finished picture without clearing it. The steps refill vectors kept as members,
 * so their memory is reused from frame to frame and no two steps may run at once.
 */
#include "backend/sdl/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>

#include <glm/gtc/type_ptr.hpp>

#include "backend/sdl/gl_program.h"
#include "backend/sdl/shaders.h"
#include "engine/rendering/frustum.h"

namespace {

void SetColor3(GLint loc, Color c) { glUniform3f(loc, c.r, c.g, c.b); }

}  // namespace

// Needs the GL context still current. glDeleteBuffers and glDeleteVertexArrays skip zero names.
SceneRenderer::~SceneRenderer() {
    GLuint buffers[] = {instanceVbo_, shadowVbo_, spriteVbo_};
    glDeleteBuffers(3, buffers);
    GLuint arrays[] = {emptyVao_, shadowVao_, spriteVao_};
    glDeleteVertexArrays(3, arrays);
    for (GLuint p : {meshProgram_, facetProgram_, skyProgram_, shadowProgram_}) {
        if (p) glDeleteProgram(p);
    }
    for (GLuint p : spritePrograms_) {
        if (p) glDeleteProgram(p);
    }
}

// Stops at the first program that does not build and returns false; the programs built before it
// stay in their members for the destructor to delete.
bool SceneRenderer::Init(std::string& error) {
    // A flat-shaded material takes each triangle's colour from one corner.
    meshProgram_ = BuildProgram("mesh", kMeshVertex, kMeshFragment, error, "#define FACET\n");
    if (!meshProgram_) return false;
    facetProgram_ = BuildProgram("faceted mesh", kMeshVertex, kMeshFragment, error, "#define FACET flat\n");
    if (!facetProgram_) return false;
    skyProgram_ = BuildProgram("sky", kSkyVertex, kSkyFragment, error);
    if (!skyProgram_) return false;
    shadowProgram_ = BuildProgram("shadow", kShadowVertex, kShadowFragment, error);
    if (!shadowProgram_) return false;
    // The order is a contract with DrawSprites: entry 0 draws ribbons, and a sprite uses entry 1
    // plus the number of its shape. A shape value of 2 therefore picks DIAMOND, at index 3.
    const char* const spriteShapes[kSpritePrograms] = {"RIBBON", "SQUARE", "CIRCLE", "DIAMOND", "STAR", "RING"};
    for (int i = 0; i < kSpritePrograms; ++i) {
        const std::string define = std::string("#define ") + spriteShapes[i] + "\n";
        spritePrograms_[i] = BuildProgram("sprite", kSpriteVertex, kSpriteFragment, error, define);
        if (!spritePrograms_[i]) return false;
    }
    // Has no attributes at all: the sky takes its corners from a uniform, but a vertex array is
    // still bound for the draw.
    glGenVertexArrays(1, &emptyVao_);
    glGenBuffers(1, &instanceVbo_);

    glGenVertexArrays(1, &shadowVao_);
    glGenBuffers(1, &shadowVbo_);
    glBindVertexArray(shadowVao_);
    glBindBuffer(GL_ARRAY_BUFFER, shadowVbo_);
    glEnableVertexAttribArray(0);
    // A shadow is one record of eight floats, 32 bytes: position and radius at byte 0, then
    // forward x, forward z, stretch and strength at byte 16. DrawShadows writes them in this
    // order.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(0));
    // Steps once per instance, so the four vertices of a shadow's strip all read the same record.
    glVertexAttribDivisor(0, 1);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(16));
    glVertexAttribDivisor(1, 1);

    glGenVertexArrays(1, &spriteVao_);
    glGenBuffers(1, &spriteVbo_);
    glBindVertexArray(spriteVao_);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_);
    glEnableVertexAttribArray(0);
    // A sprite vertex is ten floats, 40 bytes: position at 0, colour at 12, and at 28 the corner
    // coordinates with a zero behind them. The `vertex` lambda in DrawSprites must match.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 40, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 40, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, 40, reinterpret_cast<void*>(28));
    glBindVertexArray(0);
    return true;
}

void SceneRenderer::Draw(const FrameView& view, const std::vector<Sprite>& sprites,
                         const std::vector<Ribbon>& ribbons, int framebufferWidth,
                         int framebufferHeight) {
    // The frame number goes to every mesh upload and to ReleaseUnused at the end of Draw. A frame
    // without a camera returns before that release.
    ++frame_;
    drawCalls_ = 0;
    drawnItems_ = 0;
    glViewport(0, 0, framebufferWidth, framebufferHeight);
    // glClear obeys the scissor box and the write masks, so all of them are opened before it; a
    // depth mask left off would keep last frame's depth.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    Color bg = view.hasCamera ? view.background : Color::Black();
    // Under a sky the clear shows only below the horizon, where the sky is the horizon's colour.
    if (view.hasCamera && view.clear == CameraClear::GradientSky) bg = view.fog ? view.fogColor : view.skyHorizon;
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClearDepthf(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!view.hasCamera) return;

    glEnable(GL_DEPTH_TEST);
    // Less-or-equal, not GL's default of less: the sky lies at the far plane and must still pass
    // against a depth buffer cleared to 1.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    DrawItems(view, false);
    // The sky goes after solid things, at the far plane, so only the pixels they left are shaded.
    if (view.clear == CameraClear::GradientSky) DrawSky(view);
    DrawShadows(view);
    DrawItems(view, true);
    DrawSprites(view, sprites, ribbons);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);

    // Comes after both item passes, which hold GpuMesh pointers while they draw.
    meshes_.ReleaseUnused(frame_);
}

void SceneRenderer::DrawSky(const FrameView& view) {
    // The rows of the view rotation are the camera's axes in world space; transposing turns them
    // into columns that can be indexed.
    glm::mat3 basis = glm::transpose(glm::mat3(view.view));  // camera right, up, forward in the world
    // The projection's first two diagonal entries are 1/tan of the half angles.
    float sx = view.projection[0][0] != 0 ? 1.0f / view.projection[0][0] : 1.0f;
    // For a vertical field of view of 60 degrees the entry is about 1.732, so sy is 0.577, the
    // tangent of 30 degrees. The zero test only avoids a division by zero.
    float sy = view.projection[1][1] != 0 ? 1.0f / view.projection[1][1] : 1.0f;
    Vec3 rx = basis[0] * sx, ry = basis[1] * sy, rz = basis[2];
    // A view ray climbs where rz.y + rx.y x + ry.y y > 0 (x, y across the screen from -1 to 1):
    // the screen cut along that line, with a margin of a few pixels that the gradient starts
    // from the horizon's own colour anyway. Nothing needs shading where no ray climbs.
    const float margin = 0.01f * (std::abs(rx.y) + std::abs(ry.y));
    // Zero or more means the pixel is shaded. For a level camera with ry.y = 0.577 the margin is
    // 0.00577, so the cut lies at y = -0.01, just under the horizon.
    auto height = [&](Vec2 p) { return rz.y + rx.y * p.x + ry.y * p.y + margin; };
    const Vec2 screen[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // Room for five points, the most that cutting a rectangle along one line can leave: three
    // corners kept plus two crossings.
    float corners[10];
    int count = 0;
    // Walks the screen's edges in turn, keeping each corner on the sky side and adding a point
    // where an edge crosses the line. With the cut at y = -0.01 this gives (1, -0.01), (1, 1),
    // (-1, 1), (-1, -0.01).
    for (int i = 0; i < 4; ++i) {
        const Vec2 a = screen[i], b = screen[(i + 1) % 4];
        const float ha = height(a), hb = height(b);
        if (ha >= 0) {
            corners[count * 2] = a.x, corners[count * 2 + 1] = a.y;
            ++count;
        }
        if ((ha >= 0) != (hb >= 0)) {
            // The two heights lie on different sides of the line here, so the divisor cannot be
            // zero.
            const Vec2 c = a + (b - a) * (ha / (ha - hb));
            corners[count * 2] = c.x, corners[count * 2 + 1] = c.y;
            ++count;
        }
    }
    if (count < 3) return;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // The corners run counter-clockwise while Draw makes clockwise the front, so culling would
    // drop the fan.
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glUseProgram(skyProgram_);
    glUniform3f(glGetUniformLocation(skyProgram_, "uRayX"), rx.x, rx.y, rx.z);
    glUniform3f(glGetUniformLocation(skyProgram_, "uRayY"), ry.x, ry.y, ry.z);
    glUniform3f(glGetUniformLocation(skyProgram_, "uRayZ"), rz.x, rz.y, rz.z);
    glUniform2fv(glGetUniformLocation(skyProgram_, "uCorners"), count, corners);
    SetColor3(glGetUniformLocation(skyProgram_, "uTop"), view.skyTop);
    SetColor3(glGetUniformLocation(skyProgram_, "uHorizon"), view.fog ? view.fogColor : view.skyHorizon);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLE_FAN, 0, count);
    ++drawCalls_;
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
}

// `program` must already be in use, because glUniform calls write to the current program.
void SceneRenderer::SetLookUniforms(GLuint program, const FrameView& view) {
    Mat4 vp = view.projection * view.view;
    glUniformMatrix4fv(glGetUniformLocation(program, "uViewProj"), 1, GL_FALSE, glm::value_ptr(vp));
    // A scene without a light gets a fixed slanting direction and a grey light, so shapes stay
    // readable.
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
    // Amount = depth * scale + bias. Fog from 20 to 120 gives scale 0.01 and bias -0.2, so depth
    // 70 is half fogged. With fog off both are zero and so is the amount.
    float scale = view.fog ? 1.0f / span : 0.0f, bias = view.fog ? -view.fogStart / span : 0.0f;
    glUniform2f(glGetUniformLocation(program, "uFogLine"), scale, bias);
    SetColor3(glGetUniformLocation(program, "uFogColor"), view.fogColor);
}

// Runs twice a frame, for solid and for see-through items. It culls, sorts into groups, uploads
// the instances of all groups in one buffer, then draws each group from its own part of that
// buffer.
void SceneRenderer::DrawItems(const FrameView& view, bool transparent) {
    Frustum frustum(view.projection * view.view);
    Vec3 forward = glm::transpose(glm::mat3(view.view))[2];
    // Entries point into view.items, so they are good only while this view is being drawn.
    visible_.clear();
    for (const DrawItem& item : view.items) {
        if (item.transparent != transparent || !item.mesh) continue;
        GpuMesh* gpu = meshes_.Upload(item.mesh, frame_, instanceVbo_);
        if (!gpu) continue;
        Vec3 c = Vec3(item.model * Vec4(gpu->centre, 1));
        // The longest axis scales the bounding sphere, so it still encloses a mesh stretched
        // unevenly: scales 1, 3 and 2 with radius 0.5 give 1.5.
        float scale = std::max({glm::length(Vec3(item.model[0])), glm::length(Vec3(item.model[1])),
                                glm::length(Vec3(item.model[2]))});
        if (!frustum.Sees(c, gpu->radius * scale)) continue;
        // By the centre: a huge ground plane reaches right up to the camera but hides little.
        visible_.push_back({&item, gpu, glm::dot(c - view.cameraPosition, forward)});
    }
    if (visible_.empty()) return;
    // What one instanced draw must have in common. Colour is left out because it travels with each
    // instance.
    auto key = [](const Visible& v) {
        return std::make_tuple(v.gpu, static_cast<int>(v.item->shading), v.item->unlit);
    };
    // Grouping by mesh and look turns many objects into one instanced draw each. Solid groups go
    // nearest first, so the depth test spares the shading of what they hide (a software
    // rasteriser spends most of a frame shading pixels). See-through groups go farthest first,
    // each drawn back to front: blending needs what is behind to be there already, and what one
    // kind of see-through thing rarely overlaps is another kind (fog beside the road, glows on it).
    auto byKey = [&](const Visible& a, const Visible& b) {
        // Mesh pointers have no meaningful order; this only brings equal keys together. The order
        // of the groups is settled below by depth.
        if (key(a) != key(b)) return key(a) < key(b);
        return transparent && a.depth > b.depth;
    };
    std::stable_sort(visible_.begin(), visible_.end(), byKey);
    groups_.clear();
    for (size_t i = 0; i < visible_.size();) {
        size_t j = i;
        float nearest = visible_[i].depth, farthest = visible_[i].depth;
        for (; j < visible_.size() && key(visible_[j]) == key(visible_[i]); ++j) {
            nearest = std::min(nearest, visible_[j].depth);
            farthest = std::max(farthest, visible_[j].depth);
        }
        // Sorting is ascending, so the farthest depth is negated for see-through groups: depths 50
        // and 12 become -50 and -12, and the one at 50 is drawn first.
        groups_.push_back({transparent ? -farthest : nearest, i, j});
        i = j;
    }
    std::stable_sort(groups_.begin(), groups_.end(), [](const Group& a, const Group& b) { return a.order < b.order; });
    // Group ranges index visible_ as it was sorted by key, so the new order is gathered in a
    // second vector and swapped in afterwards.
    sorted_.clear();
    for (const Group& g : groups_) sorted_.insert(sorted_.end(), visible_.begin() + g.begin, visible_.begin() + g.end);
    visible_.swap(sorted_);
    // Keeps the same order as visible_, so index i means the same object in both; the buffer
    // offsets below depend on it.
    instances_.clear();
    for (const Visible& v : visible_) instances_.push_back({v.item->model, v.item->color});

    // Uniform values stay with their program, so setting both here once lets the loop switch
    // between them freely.
    for (GLuint program : {meshProgram_, facetProgram_}) {
        glUseProgram(program);
        SetLookUniforms(program, view);
    }
    GLuint current = 0;
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(Instance)), instances_.data(),
                 GL_STREAM_DRAW);
    if (transparent) {
        glEnable(GL_BLEND);
        // The alpha factors keep an opaque target opaque: 0.5 drawn over 1 gives 0.5 + 1 * 0.5 =
        // 1.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // See-through items are still hidden by solid ones, but without depth writes they cannot
        // hide each other or the sprites that follow.
        glDepthMask(GL_FALSE);
    }
    size_t i = 0;
    while (i < visible_.size()) {
        size_t j = i + 1;
        while (j < visible_.size() && key(visible_[j]) == key(visible_[i])) ++j;
        const Visible& v = visible_[i];
        glBindVertexArray(v.gpu->vao);
        // glVertexAttribPointer records the buffer bound at that moment, and binding a vertex
        // array does not change that binding point.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        // The draw call has no first-instance argument, so the attributes are pointed at the
        // group's first record instead. After a group of three, the next starts three records in.
        auto base = static_cast<uintptr_t>(i * sizeof(Instance));
        for (GLuint col = 0; col < 4; ++col) {
            // A matrix attribute takes one location per column: 3 to 6, each 16 bytes further on.
            // Location 7 holds the colour.
            glVertexAttribPointer(3 + col, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(base + col * 16));
        }
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(base + offsetof(Instance, color)));
        GLuint program = v.item->shading == Shading::Flat ? facetProgram_ : meshProgram_;
        // `current` starts at 0, so the first group always selects its program, whichever one the
        // uniform loop left in use.
        if (program != current) {
            glUseProgram(program);
            current = program;
        }
        // Set for each group, since the value from the last group drawn with this program would
        // otherwise remain.
        glUniform1i(glGetUniformLocation(program, "uUnlit"), v.item->unlit ? 1 : 0);
        glDrawElementsInstanced(GL_TRIANGLES, v.gpu->indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(j - i));
        ++drawCalls_;
        drawnItems_ += static_cast<int>(j - i);
        i = j;
    }
    if (transparent) {
        glDisable(GL_BLEND);
        // Masks apply to clearing as well as drawing, so depth writes go back on.
        glDepthMask(GL_TRUE);
    }
}

// Draws all shadows as instances of one four-vertex strip, in a single call. It runs after the
// solid items, whose depth it tests against, and before the see-through ones.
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
    glUniform3f(glGetUniformLocation(shadowProgram_, "uFog"), view.fogStart, view.fogEnd, view.fog ? 1.0f : 0.0f);
    glBindVertexArray(shadowVao_);
    glBindBuffer(GL_ARRAY_BUFFER, shadowVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * 4), scratch_.data(), GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    // Colour is blended by the shadow's alpha, while the target's own alpha is left as it was.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pulls the shadows slightly towards the camera in depth, so they win over the ground they lie
    // on instead of flickering with it.
    glPolygonOffset(-1, -2);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(view.shadows.size()));
    ++drawCalls_;
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Meant for after Draw: nothing is cleared and drawCalls_ keeps counting. `clip` is in framebuffer
// pixels with y measured from the bottom, as glScissor takes it.
void SceneRenderer::DrawOverlay(const FrameView& view, const std::vector<Sprite>& sprites,
                                int framebufferWidth, int framebufferHeight, const Rect& clip) {
    if (!view.hasCamera || sprites.empty()) return;
    static const std::vector<Ribbon> kNoRibbons;
    glViewport(0, 0, framebufferWidth, framebufferHeight);
    glEnable(GL_SCISSOR_TEST);
    // glScissor rejects negative sizes, so they become 0, which lets no pixel through.
    glScissor(static_cast<GLint>(std::lround(clip.x)), static_cast<GLint>(std::lround(clip.y)),
              static_cast<GLsizei>(std::max(0L, std::lround(clip.width))),
              static_cast<GLsizei>(std::max(0L, std::lround(clip.height))));
    // With no depth test the sprites cover the scene, and their drawing order alone decides which
    // is on top.
    glDisable(GL_DEPTH_TEST);
    DrawSprites(view, sprites, kNoRibbons);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

// Builds ribbons and sprites as world-space triangles on the CPU, noting a run for each stretch
// that shares a program and blend, then uploads everything once and draws run by run.
void SceneRenderer::DrawSprites(const FrameView& view, const std::vector<Sprite>& sprites,
                                const std::vector<Ribbon>& ribbons) {
    if (sprites.empty() && ribbons.empty()) return;
    glm::mat3 camera = glm::transpose(glm::mat3(view.view));
    Vec3 right = camera[0], up = camera[1];
    scratch_.clear();
    spriteRuns_.clear();
    auto vertex = [&](Vec3 p, Color c, float cx, float cy) {
        scratch_.insert(scratch_.end(), {p.x, p.y, p.z, c.r, c.g, c.b, c.a, cx, cy, 0.0f});
    };
    // Consecutive vertices of one program and blend make one draw.
    int program = 0;  // the ribbons'
    bool additive = false;
    size_t first = 0;
    // Closes the run that began at `first`, counted in vertices; an empty one is not recorded. One
    // ribbon segment and then two sprites of one shape give runs of 6 vertices from 0 and 12 from
    // 6.
    auto endRun = [&] {
        const size_t end = scratch_.size() / 10;
        if (end > first) spriteRuns_.push_back({program, additive, first, end - first});
        first = end;
    };
    for (const Ribbon& ribbon : ribbons) {
        const auto& pts = ribbon.points;
        // A ribbon with a normal lies flat across it; a zero normal means the ribbon turns to face
        // the camera.
        bool flat = glm::dot(ribbon.normal, ribbon.normal) > 1e-8f;
        // Written as i + 1 < size because size - 1 would wrap round for an empty ribbon. A single
        // point draws nothing.
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            const RibbonPoint& a = pts[i];
            const RibbonPoint& b = pts[i + 1];
            Vec3 along = b.position - a.position;
            // Points closer than about 0.00001 units give no usable direction.
            if (glm::dot(along, along) < 1e-10f) continue;
            Vec3 side = glm::cross(along, flat ? ribbon.normal : view.cameraPosition - a.position);
            float len = glm::length(side);
            // The cross product vanishes when the segment runs along the normal or straight at the
            // camera; a fixed axis then avoids dividing by zero.
            side = len > 1e-6f ? side / len : Vec3(1, 0, 0);
            // Each end has its own half width, so a segment can taper.
            Vec3 sa = side * (a.width * 0.5f), sb = side * (b.width * 0.5f);
            vertex(a.position - sa, a.color, 0, 0);
            vertex(a.position + sa, a.color, 0, 0);
            vertex(b.position + sb, b.color, 0, 0);
            vertex(a.position - sa, a.color, 0, 0);
            vertex(b.position + sb, b.color, 0, 0);
            vertex(b.position - sb, b.color, 0, 0);
        }
    }
    // Alpha-blended sprites after the ribbons, then the additive ones.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Sprite& s : sprites) {
            if (s.additive != (pass == 1)) continue;
            // Sprites keep their given order within a pass, since blending depends on it; a change
            // of shape therefore starts a new draw even if that shape came earlier.
            if (1 + static_cast<int>(s.shape) != program || s.additive != additive) {
                endRun();
                program = 1 + static_cast<int>(s.shape);
                additive = s.additive;
            }
            float a = s.rotationDegrees * math::kDeg2Rad;
            // Turns the camera's right and up axes within the screen plane. At 90 degrees r points
            // up and u points left, a counter-clockwise quarter turn.
            Vec3 r = (right * std::cos(a) + up * std::sin(a)) * (s.size * 0.5f);
            Vec3 u = (up * std::cos(a) - right * std::sin(a)) * (s.size * 0.5f);
            Vec3 p00 = s.position - r - u, p10 = s.position + r - u, p11 = s.position + r + u,
                 p01 = s.position - r + u;
            vertex(p00, s.color, -1, -1);
            vertex(p10, s.color, 1, -1);
            vertex(p11, s.color, 1, 1);
            vertex(p00, s.color, -1, -1);
            vertex(p11, s.color, 1, 1);
            vertex(p01, s.color, -1, 1);
        }
    }
    // The loop closes a run only when the next one starts, so the last is closed here.
    endRun();
    // Still possible with ribbons given, if none had a segment long enough to draw.
    if (scratch_.empty()) return;
    Mat4 vp = view.projection * view.view;
    glBindVertexArray(spriteVao_);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * 4), scratch_.data(), GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    for (const SpriteRun& run : spriteRuns_) {
        const GLuint shape = spritePrograms_[run.program];
        glUseProgram(shape);
        // Each shape is a separate program with its own uniforms, so the matrix is set again for
        // each run.
        glUniformMatrix4fv(glGetUniformLocation(shape, "uViewProj"), 1, GL_FALSE, glm::value_ptr(vp));
        // Additive sprites add light and never darken (sparkles).
        glBlendFuncSeparate(GL_SRC_ALPHA, run.additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first), static_cast<GLsizei>(run.count));
        ++drawCalls_;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}
