#include "engine/physics/shapes.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/physics_state.h"
#include "platform/log.h"
#include "platform/text.h"

namespace {

// A shape squashed to nothing by its object's scale (a part popping in from zero) keeps this
// much extent: Bullet cannot work with flat shapes, and this is no input error.
constexpr float kMinExtent = 1e-3f;
constexpr float kStandInHalfExtent = 0.05f;
constexpr float kDefaultMargin = 0.04f;

std::string Describe(Vec3 v) {
    std::string text = "(";
    text += FloatToText(v.x);
    text += ", ";
    text += FloatToText(v.y);
    text += ", ";
    text += FloatToText(v.z);
    text += ")";
    return text;
}

Vec3 SafeScale(Vec3 s) {
    // Gives magnitudes, never zero: (-2, 0, NaN) becomes (2, 0.001, 1). The sign is put back by
    // the caller where it matters.
    auto fix = [](float v) { return std::isfinite(v) ? std::max(std::abs(v), kMinExtent) : 1.0f; };
    return Vec3(fix(s.x), fix(s.y), fix(s.z));
}

// A mesh's hull at one scale, as Bullet's hull computer gives it.
struct Hull {
    btAlignedObjectArray<btVector3> vertices;
    // How far the faces were really moved inwards, which may be less than asked; negative when no
    // hull was left.
    btScalar shrunk = 0;
};

// The hulls worked out lately, by mesh and scale. Pieces thrown off a car are copies of its
// shared part meshes at the car's scale, so the same few hulls come again and again, and working
// one out costs more than a level's frame. A hull depends on the mesh's vertices and the scale
// alone, so a kept one is the very one working it out again would give; a mesh that changed, or
// a new mesh where a gone one was, is told apart by its version and by its weak handle.
template <class Make> const Hull& HullOf(const SharedMesh& mesh, Vec3 scale, const Make& make) {
    struct Kept {
        std::weak_ptr<Mesh> mesh;
        unsigned long long version = 0;
        Vec3 scale{0};
        Hull hull;
    };
    // Entries hold meshes weakly, so the store does not keep a mesh alive.
    static std::vector<Kept> kept;  // newest last
    constexpr size_t kKept = 64;
    for (Kept& k : kept) {
        // The bytes of the scale must match exactly; a near match would return a hull of slightly
        // wrong size. A hit does not move the entry, so eviction goes by age and not by last use.
        if (k.version == mesh->Version() && std::memcmp(&k.scale, &scale, sizeof scale) == 0 && k.mesh.lock() == mesh) {
            return k.hull;
        }
    }
    if (kept.size() >= kKept) kept.erase(kept.begin());
    Kept k;
    k.mesh = mesh;
    k.version = mesh->Version();
    k.scale = scale;
    // A failed hull is kept like a good one, so a bad mesh is not computed again for each collider
    // that uses it.
    make(k.hull);
    kept.push_back(std::move(k));
    // The reference holds until a later call adds or evicts an entry. Use it up before calling
    // again.
    return kept.back().hull;
}

std::unique_ptr<btCollisionShape> MakeBox(Vec3 halfExtents) {
    halfExtents = glm::max(halfExtents, Vec3(kMinExtent));
    auto box = std::make_unique<btBoxShape>(ToBt(halfExtents));
    float smallest = std::min({halfExtents.x, halfExtents.y, halfExtents.z});
    // A box's margin lies inside its extents, so it must stay well below the smallest: a half
    // extent of 0.05 gets 0.01, and from 0.2 upwards the default 0.04 applies.
    box->setMargin(std::min(kDefaultMargin, smallest * 0.2f));
    return box;
}

void Warn(const Collider& collider, const char* type, const std::string& problem, unsigned& warned) {
    // CheckedCenter uses the same bit, so a component logs its first shape problem and later ones
    // pass silently, though still replaced.
    if (warned & kWarnShape) return;
    warned |= kWarnShape;
    Log::Warning(std::string(type) + " on '" + collider.Owner().Name() + "' " + problem + ": a small box stands in");
}

Vec3 CheckedCenter(const Collider& collider, const char* type, Vec3 center, unsigned& warned) {
    if (IsFinite(center)) return center;
    if (!(warned & kWarnShape)) {
        warned |= kWarnShape;
        Log::Warning(std::string(type) + " on '" + collider.Owner().Name() + "' has a centre that is not a number: the object's origin is used");
    }
    return Vec3(0.0f);
}

BuiltShape StandIn(Vec3 center, Vec3 scale) {
    // The box keeps its fixed size whatever the scale; just the centre is scaled.
    return {MakeBox(Vec3(kStandInHalfExtent)), center * scale};
}

// Four points that span a volume, or false.
bool HasVolume(const std::vector<Vec3>& points) {
    if (points.size() < 4) return false;
    Vec3 lo = points[0], hi = points[0];
    for (const Vec3& p : points) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    float extent = glm::length(hi - lo);
    if (!(extent > 0.0f)) return false;
    // The tolerance follows the size of the mesh: with a diagonal of 10, points must be more than
    // 0.001 apart, off the line and off the plane to count.
    float eps = extent * 1e-4f;
    const Vec3 p0 = points[0];
    const Vec3* p1 = nullptr;
    // Starting at eps leaves p1 null when no point is far enough away. The farthest point is taken
    // because a long base makes the direction more exact.
    float best = eps;
    for (const Vec3& p : points) {
        float d = glm::length(p - p0);
        if (d > best) { best = d; p1 = &p; }
    }
    if (!p1) return false;
    Vec3 dir = glm::normalize(*p1 - p0);
    const Vec3* p2 = nullptr;
    best = eps;
    for (const Vec3& p : points) {
        // With dir of length one, the cross product's length is the distance from the line through
        // p0 and p1.
        float d = glm::length(glm::cross(p - p0, dir));
        if (d > best) { best = d; p2 = &p; }
    }
    if (!p2) return false;
    Vec3 normal = glm::normalize(glm::cross(*p1 - p0, *p2 - p0));
    for (const Vec3& p : points) {
        // One point off the plane of p0, p1 and p2 is the fourth corner that gives a volume.
        if (std::abs(glm::dot(p - p0, normal)) > eps) return true;
    }
    return false;
}

}  // namespace

BuiltShape BuildColliderShape(const Collider& collider, Vec3 lossyScale, unsigned& warned) {
    const Vec3 scale = SafeScale(lossyScale);
    // Sizes use the magnitudes, but centres and mesh points need the sign: on an object mirrored
    // with x scale -2, a centre at x = 1 belongs at -2.
    const Vec3 signedScale(lossyScale.x < 0 ? -scale.x : scale.x, lossyScale.y < 0 ? -scale.y : scale.y,
                           lossyScale.z < 0 ? -scale.z : scale.z);

    if (auto* box = dynamic_cast<const BoxCollider*>(&collider)) {
        Vec3 center = CheckedCenter(collider, "BoxCollider", box->Center(), warned);
        Vec3 size = box->Size();
        // Finiteness is tested separately because NaN <= 0 is false and would slip through.
        if (!IsFinite(size) || size.x <= 0 || size.y <= 0 || size.z <= 0) {
            Warn(collider, "BoxCollider", "has a size that is not positive " + Describe(size), warned);
            return StandIn(center, signedScale);
        }
        return {MakeBox(size * scale * 0.5f), center * signedScale};
    }
    if (auto* sphere = dynamic_cast<const SphereCollider*>(&collider)) {
        Vec3 center = CheckedCenter(collider, "SphereCollider", sphere->Center(), warned);
        float r = sphere->Radius();
        if (!std::isfinite(r) || r <= 0) {
            Warn(collider, "SphereCollider", "has a radius that is not positive (" + FloatToText(r) + ")", warned);
            return StandIn(center, signedScale);
        }
        // A Bullet sphere cannot be stretched, so the largest scale wins: radius 0.5 at scale (1,
        // 2, 3) gives 1.5.
        float radius = std::max(r * std::max({scale.x, scale.y, scale.z}), kMinExtent);
        return {std::make_unique<btSphereShape>(radius), center * signedScale};
    }
    if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&collider)) {
        Vec3 center = CheckedCenter(collider, "CapsuleCollider", capsule->Center(), warned);
        float r = capsule->Radius();
        float h = capsule->Height();
        if (!std::isfinite(r) || r <= 0 || !std::isfinite(h) || h < 0) {
            Warn(collider, "CapsuleCollider",
                 "has a radius or height that is not positive (" + FloatToText(r) + ", " + FloatToText(h) + ")", warned);
            return StandIn(center, signedScale);
        }
        int axis = static_cast<int>(capsule->Direction());
        float along = scale[axis];
        // The modulo picks the two axes other than the capsule's own: for y (1) these are z (2)
        // and x (0).
        float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
        float radius = std::max(r * across, kMinExtent);
        // Bullet's capsule height leaves out the caps: height 2 with radius 0.5 gives a cylinder
        // of 1. A height below twice the radius gives 0, which is a plain sphere.
        float cylinder = std::max(h * along - 2.0f * radius, 0.0f);
        std::unique_ptr<btCollisionShape> shape;
        if (axis == 0) {
            shape = std::make_unique<btCapsuleShapeX>(radius, cylinder);
        } else if (axis == 2) {
            shape = std::make_unique<btCapsuleShapeZ>(radius, cylinder);
        } else {
            shape = std::make_unique<btCapsuleShape>(radius, cylinder);
        }
        return {std::move(shape), center * signedScale};
    }
    if (auto* meshCollider = dynamic_cast<const MeshCollider*>(&collider)) {
        const SharedMesh& mesh = meshCollider->GetMesh();
        if (!mesh || mesh->vertices.empty()) {
            Warn(collider, "MeshCollider", "has no mesh", warned);
            return StandIn(Vec3(0.0f), signedScale);
        }
        std::vector<Vec3> points;
        points.reserve(mesh->vertices.size());
        for (const Vec3& v : mesh->vertices) {
            if (!IsFinite(v)) {
                Warn(collider, "MeshCollider", "has vertices that are not numbers in mesh '" + mesh->name + "'", warned);
                return StandIn(Vec3(0.0f), signedScale);
            }
            points.push_back(v);
        }
        // Tested on the unscaled points, so an object scaled flat is not reported as a bad mesh.
        if (!HasVolume(points)) {
            Warn(collider, "MeshCollider",
                 "has a mesh '" + mesh->name + "' with fewer than four points that are not in one plane", warned);
            return StandIn(Vec3(0.0f), signedScale);
        }
        std::vector<float> coords;
        coords.reserve(points.size() * 3);
        for (const Vec3& p : points) {
            // The scale goes into the points themselves, so the finished shape needs no scaling
            // and no offset.
            Vec3 s = p * signedScale;
            coords.insert(coords.end(), {s.x, s.y, s.z});
        }
        const Hull& hull = HullOf(mesh, signedScale, [&](Hull& made) {
            // Shrink the hull by the margin Bullet adds around it, so that its surface stays where the mesh is.
            Vec3 extent(0.0f);
            for (const Vec3& p : points) extent = glm::max(extent, glm::abs(p * signedScale));
            // Thin meshes get a smaller margin: extents of (1, 0.2, 0.5) give 0.1 * 0.2 + 0.001 =
            // 0.021 instead of 0.04.
            float margin = std::min(kDefaultMargin, 0.1f * std::min({extent.x, extent.y, extent.z}) + kMinExtent);
            btConvexHullComputer computer;
            made.shrunk = computer.compute(coords.data(), 3 * static_cast<int>(sizeof(float)), static_cast<int>(points.size()),
                                           margin, 0.25f);
            made.vertices = computer.vertices;
        });
        const btScalar shrunk = hull.shrunk;
        if (hull.vertices.size() < 4 || shrunk < 0) {
            Warn(collider, "MeshCollider", "has a mesh '" + mesh->name + "' whose hull has no volume", warned);
            return StandIn(Vec3(0.0f), signedScale);
        }
        auto shape = std::make_unique<btConvexHullShape>();
        // The false puts off the bounding box, which is then worked out once after the last point.
        for (int i = 0; i < hull.vertices.size(); ++i) shape->addPoint(hull.vertices[i], false);
        shape->recalcLocalAabb();
        // The margin equals the real shrink, not the one asked for, so that the two cancel out at
        // the mesh's surface.
        shape->setMargin(shrunk > 0 ? shrunk : kMinExtent);
        return {std::move(shape), Vec3(0.0f)};
    }
    Warn(collider, "Collider", "is of an unknown kind", warned);
    return StandIn(Vec3(0.0f), signedScale);
}
