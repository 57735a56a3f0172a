// Triangle meshes made in code. Shared between renderers (drawing) and convex mesh colliders.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"

class Mesh {
public:
    std::string name;
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;      // one per vertex; empty means flat normals are computed
    std::vector<Color> colors;      // optional, one per vertex
    std::vector<uint32_t> indices;  // three per triangle

    bool Empty() const { return vertices.empty(); }
    // Incremented whenever the contents change, so GPU buffers know to refresh.
    unsigned long long Version() const { return version_; }
    void MarkChanged() { ++version_; }

private:
    unsigned long long version_ = 0;
};

using SharedMesh = std::shared_ptr<Mesh>;
