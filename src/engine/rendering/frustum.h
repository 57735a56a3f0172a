// The six planes of a camera's view volume, taken from its view-projection matrix, for telling
// whether a bounding sphere may be seen. Needs no drawing API, so headless tests reach it.
#pragma once

#include "platform/math.h"

struct Frustum {
    Vec4 planes[6];  // left, right, bottom, top, near, far; normals point inwards, unit length
    explicit Frustum(const Mat4& m) {
        Mat4 t = glm::transpose(m);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
        for (auto& p : planes) p /= glm::length(Vec3(p));
    }
    // False only when the sphere lies wholly outside one plane.
    bool Sees(Vec3 c, float r) const {
        for (const auto& p : planes) {
            if (glm::dot(Vec3(p), c) + p.w < -r) return false;
        }
        return true;
    }
};
