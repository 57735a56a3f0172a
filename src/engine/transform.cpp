/*
 * Derives world placement from local position, rotation and scale through the parent chain, and
 * keeps the world matrix, its inverse and the world rotation until they go stale. World setters
 * convert into the parent's space, store local values and then call Changed(). SetParent moves a
 * transform between a parent's child list and the scene's root list, while TellWatchers carries a
 * change down the marked branches to rigid bodies and colliders.
 */
#include "platform/scene_object.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/engine.h"
#include "engine/hierarchy_edits.h"
#include "engine/physics/change_notice.h"
#include "platform/canvas.h"

Transform::~Transform() = default;

namespace {
unsigned long long g_worldTokens = 0;
}

// Each mark is cleared before it is acted on. The descent looks at watchedBelow_ alone, so a child
// with only watchedHere_ set is not visited: a watched object needs watchedBelow_ on itself and on
// each ancestor up to the caller.
void Transform::TellWatchers() {
    watchedBelow_ = false;
    if (watchedHere_) {
        watchedHere_ = false;
        for (auto& c : Owner().components_) {
            Component::Kind kind = c->GetKind();
            if (kind == Component::Kind::RigidBody || kind == Component::Kind::Collider) TellPhysicsOfChange(*c);
        }
    }
    for (Transform* child : children_) {
        if (child->watchedBelow_) child->TellWatchers();
    }
}

// Each value is worked out exactly as it always is, so a kept one is the very one a fresh
// computation would give.
const Mat4& Transform::World() const {
    if (worldFresh_) return world_;
    Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                 glm::scale(Mat4(1.0f), localScale_);
    world_ = parent_ ? parent_->World() * local : local;
    // The counter is shared by all transforms and raised before use, so a token is at least 1.
    // WorldInverse compares tokens to learn whether its kept inverse belongs to the present
    // matrix.
    worldToken_ = ++g_worldTokens;
    worldFresh_ = true;
    return world_;
}

const Mat4& Transform::WorldInverse() const {
    // Has to run before the comparison, because it may rebuild the matrix and change worldToken_.
    const Mat4& world = World();
    if (inverseOf_ != worldToken_) {
        worldInverse_ = glm::inverse(world);
        inverseOf_ = worldToken_;
    }
    return worldInverse_;
}

const Quat& Transform::WorldRotation() const {
    if (!parent_) {
        // A root's rotation is its own; the flag still says the children's may be kept.
        rotationFresh_ = true;
        return localRotation_;
    }
    if (rotationFresh_) return worldRotation_;
    // Built from rotations rather than taken out of the matrix, so scale cannot distort it.
    // Normalizing at each level stops rounding errors from growing down a deep chain.
    worldRotation_ = glm::normalize(parent_->WorldRotation() * localRotation_);
    rotationFresh_ = true;
    return worldRotation_;
}

Mat4 Transform::LocalToWorldMatrix() const { return World(); }

Mat4 Transform::WorldToLocalMatrix() const { return WorldInverse(); }

Vec3 Transform::Position() const {
    return parent_ ? Vec3(parent_->World() * Vec4(localPosition_, 1.0f)) : localPosition_;
}

void Transform::SetPosition(Vec3 position) {
    localPosition_ = parent_ ? Vec3(parent_->WorldInverse() * Vec4(position, 1.0f)) : position;
    Changed();
}

Quat Transform::Rotation() const { return WorldRotation(); }

void Transform::SetRotation(Quat rotation) {
    rotation = glm::normalize(rotation);
    // World rotation is parent times local, so the local one is the parent's inverse times the
    // world one, in that order.
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->WorldRotation()) * rotation) : rotation;
    Changed();
}

Vec3 Transform::LossyScale() const {
    // Multiplies axis by axis and ignores rotation, so it is only approximate below a rotated
    // parent with uneven scale.
    return parent_ ? parent_->LossyScale() * localScale_ : localScale_;
}

void Transform::LookAt(Vec3 target, Vec3 worldUp) {
    Vec3 dir = target - Position();
    // The limit is on the squared length: a target within a millionth of a unit gives no usable
    // direction, and the rotation stays as it was.
    if (glm::dot(dir, dir) < 1e-12f) return;
    SetRotation(math::LookRotation(dir, worldUp));
}

Vec3 Transform::TransformPoint(Vec3 localPoint) const { return Vec3(LocalToWorldMatrix() * Vec4(localPoint, 1.0f)); }

Vec3 Transform::InverseTransformPoint(Vec3 worldPoint) const {
    return Vec3(WorldToLocalMatrix() * Vec4(worldPoint, 1.0f));
}

// Roots have no parent list to search, so one is gathered from the scene. The result 0 can also
// mean that there is no scene or no match.
int Transform::SiblingIndex() const {
    const std::vector<Transform*>* list = nullptr;
    std::vector<Transform*> roots;
    if (parent_) {
        list = &parent_->children_;
    } else if (Scene* scene = Owner().GetScene()) {
        for (SceneObject* r : scene->RootObjects()) roots.push_back(&r->GetTransform());
        list = &roots;
    }
    if (!list) return 0;
    for (size_t i = 0; i < list->size(); ++i) {
        if ((*list)[i] == this) return static_cast<int>(i);
    }
    return 0;
}

Transform* Transform::Find(const std::string& childName) const {
    for (Transform* c : children_) {
        if (c->Owner().Name() == childName) return c;
    }
    return nullptr;
}

Transform* Transform::Root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

void Transform::SetParent(Transform* parent, bool keepWorldPlacement) {
    if (parent == parent_) return;
    for (Transform* p = parent; p; p = p->parent_) {
        if (p == this) return;  // a transform cannot become its own descendant
    }
    // Read before relinking, since these values still depend on the old parent.
    Vec3 worldPos = Position();
    Quat worldRot = Rotation();
    Vec3 worldScale = LossyScale();

    SceneObject& self = Owner();
    Scene* scene = self.GetScene();
    if (parent_) {
        std::erase(parent_->children_, this);
    } else if (scene) {
        std::erase(scene->roots_, &self);
    }
    parent_ = parent;
    if (parent_) hierarchy_edits::Note();
    if (parent_) {
        parent_->children_.push_back(this);
        self.scene_ = nullptr;
    } else {
        self.scene_ = scene;
        if (scene) scene->roots_.push_back(&self);
    }
    if (keepWorldPlacement) {
        // parent_ is already the new one, so both setters convert into its space. Scale is divided
        // by hand: world scale 6 under a parent of scale 2 becomes local 3, and an axis where the
        // parent is nearly zero takes the world value undivided.
        SetPosition(worldPos);
        SetRotation(worldRot);
        Vec3 parentScale = parent_ ? parent_->LossyScale() : Vec3(1.0f);
        auto safeDiv = [](float a, float b) { return std::abs(b) > 1e-8f ? a / b : a; };
        localScale_ = Vec3(safeDiv(worldScale.x, parentScale.x), safeDiv(worldScale.y, parentScale.y),
                           safeDiv(worldScale.z, parentScale.z));
    }
    // Needed even after the setters: localScale_ was written directly, and without
    // keepWorldPlacement no setter ran.
    Changed();
    self.RefreshActiveInHierarchy(parent_ ? parent_->Owner().ActiveInHierarchy() : true);
    // Under a canvas now, perhaps: rectangles below that never found one to lay them out try again.
    RectTransform::RequeueWaitingBelow(*this);
}
