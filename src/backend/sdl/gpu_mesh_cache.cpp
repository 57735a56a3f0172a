/*
 * Keeps one GPU copy per mesh address. Upload returns the stored copy if its owner and version
 * still match, and otherwise splits the mesh's long triangles, packs the vertices and refills the
 * buffers. It also stamps the frame number, which ReleaseUnused reads to find copies that have
 * gone undrawn. Deleting them, there or in the destructor, needs the GL context to be current.
 */
#include "backend/sdl/gpu_mesh_cache.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/rendering/triangle_split.h"

namespace {
// 12 bytes of position, 12 of normal and 4 of colour.
constexpr GLsizei kVertexStride = 28;  // position, normal, rgba8

// Adding 0.5 rounds to nearest: 0.5 becomes 128, and 1 gives 255.5, which truncates to 255.
uint8_t ToByte(float v) { return static_cast<uint8_t>(math::Clamp01(v) * 255.0f + 0.5f); }
}  // namespace

GpuMeshCache::~GpuMeshCache() {
    for (auto& [key, gpu] : meshes_) Release(gpu);
}

void GpuMeshCache::Release(GpuMesh& gpu) {
    if (gpu.vao) glDeleteVertexArrays(1, &gpu.vao);
    if (gpu.vbo) glDeleteBuffers(1, &gpu.vbo);
    if (gpu.ibo) glDeleteBuffers(1, &gpu.ibo);
    gpu.vao = gpu.vbo = gpu.ibo = 0;
}

void GpuMeshCache::ReleaseUnused(long long frame) {
    // Sweeps on multiples of 120 only. At frame 1200 a copy last used at 599 goes, while one used
    // at 600 stays.
    if (frame % 120 != 0) return;
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.owner.expired() || frame - it->second.lastFrame > 600) {
            Release(it->second);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

GpuMesh* GpuMeshCache::Upload(const SharedMesh& mesh, long long frame, GLuint instanceBuffer) {
    // Creates an empty entry for a new address; its owner is expired, so it falls through to the
    // upload. The returned pointer survives later insertions, but not the entry's removal by
    // ReleaseUnused.
    GpuMesh& gpu = meshes_[mesh.get()];
    gpu.lastFrame = frame;
    // A different mesh may come to live at a freed one's address: the weak owner tells them apart.
    bool same = !gpu.owner.expired() && gpu.owner.lock() == mesh;
    if (same && gpu.version == mesh->Version()) return gpu.indexCount > 0 ? &gpu : nullptr;
    gpu.owner = mesh;
    gpu.version = mesh->Version();
    // A changed mesh, or a new one at an old address, refills the existing buffers instead of
    // making more.
    if (!gpu.vao) {
        glGenVertexArrays(1, &gpu.vao);
        glGenBuffers(1, &gpu.vbo);
        glGenBuffers(1, &gpu.ibo);
    }
    SplitMesh split = SplitLongTriangles(*mesh);
    const std::vector<SplitVertex>& verts = split.vertices;
    const std::vector<uint32_t>& indices = split.indices;
    std::vector<uint8_t> data(verts.size() * kVertexStride);
    for (size_t i = 0; i < verts.size(); ++i) {
        uint8_t* v = data.data() + i * kVertexStride;
        const SplitVertex& g = verts[i];
        std::memcpy(v, &g.position, 12);
        std::memcpy(v + 12, &g.normal, 12);
        uint8_t rgba[4] = {ToByte(g.color.r), ToByte(g.color.g), ToByte(g.color.b), ToByte(g.color.a)};
        std::memcpy(v + 24, rgba, 4);
    }
    gpu.indexCount = static_cast<GLsizei>(indices.size());
    gpu.centre = split.centre;
    gpu.radius = split.radius;

    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size()), data.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kVertexStride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kVertexStride, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    // Normalised, so the shader reads bytes 0 to 255 as 0 to 1.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexStride, reinterpret_cast<void*>(24));
    // The vertex array records this binding, so it must be made while that array is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(),
                 GL_STATIC_DRAW);
    // The per-instance attributes come from the shared instance buffer; their offsets are set per draw.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    for (GLuint a = 3; a <= 7; ++a) {
        glEnableVertexAttribArray(a);
        // A divisor of 1 advances the attribute once per instance, not per vertex.
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    return gpu.indexCount > 0 ? &gpu : nullptr;
}
