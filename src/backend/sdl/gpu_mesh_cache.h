// The GPU copies of meshes: vertex and index buffers per mesh, made on first use, refreshed when
// the mesh's version changes, and given back when the mesh is gone or has not been drawn for a
// while. Each copy's vertex array also reads the per-instance attributes from a shared buffer.
#pragma once

#include <GLES3/gl3.h>

#include <memory>
#include <unordered_map>

#include "platform/mesh.h"

struct GpuMesh {
    std::weak_ptr<Mesh> owner;
    unsigned long long version = ~0ull;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    Vec3 centre{0};
    float radius = 0;
    long long lastFrame = 0;
};

class GpuMeshCache {
public:
    GpuMeshCache() = default;
    ~GpuMeshCache();
    GpuMeshCache(const GpuMeshCache&) = delete;
    GpuMeshCache& operator=(const GpuMeshCache&) = delete;

    // The mesh's copy, made or refreshed now, or null for a mesh with nothing to draw. Its vertex
    // array takes attributes 3 to 7 per instance from `instanceBuffer`.
    GpuMesh* Upload(const SharedMesh& mesh, long long frame, GLuint instanceBuffer);
    // Every so many frames, copies of meshes that are gone or long undrawn give their buffers back.
    void ReleaseUnused(long long frame);
    size_t Size() const { return meshes_.size(); }

private:
    static void Release(GpuMesh& gpu);

    std::unordered_map<const Mesh*, GpuMesh> meshes_;
};
