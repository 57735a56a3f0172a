/*
 * Keeps a rectangle's anchored position and its transform's local position in step. The setters
 * store a layout value and have ApplyLayout write the local position, while writes made through
 * the transform arrive in Changed, which derives the anchored position from them. Sizes are worked
 * out on demand up the chain of parent rectangles, so changes that affect them are pushed down by
 * RelayoutTree.
 */
#include <cmath>

#include "engine/canvas/canvas_system.h"
#include "engine/engine.h"
#include "platform/canvas.h"

namespace {
bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
}  // namespace

RectTransform* RectTransform::Create(const std::string& name, Transform* parent) {
    SceneObject* o = SceneObject::CreateWithTransform(name, std::make_unique<RectTransform>(), parent);
    return static_cast<RectTransform*>(&o->GetTransform());
}

RectTransform* RectTransform::Of(SceneObject& object) {
    Transform& t = object.GetTransform();
    return t.IsRect() ? static_cast<RectTransform*>(&t) : nullptr;
}

RectTransform* RectTransform::ParentRect() const {
    Transform* parent = Parent();
    return parent && parent->IsRect() ? static_cast<RectTransform*>(parent) : nullptr;
}

// Dirty but not queued is the state of a rectangle let go while hidden. The walk passes through
// plain transforms too, as rectangles may lie below them.
void RectTransform::RequeueWaitingBelow(Transform& top) {
    if (top.IsRect()) {
        auto& rect = static_cast<RectTransform&>(top);
        if (rect.layoutDirty_ && !rect.layoutQueued_) rect.MarkLayoutDirty();
    }
    for (Transform* child : top.Children()) RequeueWaitingBelow(*child);
}

void RectTransform::MarkLayoutDirty() {
    layoutDirty_ = true;
    if (layoutQueued_ || !IsAlive()) return;
    layoutQueued_ = true;
    CanvasSystem::Get().QueueLayout(*this);
}

// The anchors take a share of the parent and the size delta is added: in a parent 800 wide,
// anchors 0.25 and 0.75 with a delta of 20 give 420. Without a parent rectangle the delta alone is
// the size.
Vec2 RectTransform::Size() const {
    const RectTransform* parent = ParentRect();
    Vec2 parentSize = parent ? parent->Size() : Vec2(0);
    return parentSize * (anchorMax_ - anchorMin_) + sizeDelta_;
}

Rect RectTransform::LocalRect() const {
    Vec2 size = Size();
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Vec2 RectTransform::AnchorOffset() const {
    const RectTransform* parent = ParentRect();
    if (!parent) return Vec2(0);
    Rect p = parent->LocalRect();
    // The pivot picks the point between the anchors: anchors 0.25 and 0.75 with pivot 0 give 0.25,
    // so in a parent 800 wide with its own pivot at 0.5 the offset is -400 + 200 = -200.
    Vec2 reference = anchorMin_ + (anchorMax_ - anchorMin_) * pivot_;
    return Vec2(p.x, p.y) + Vec2(p.width, p.height) * reference;
}

Vec2 RectTransform::AnchoredPosition() const { return anchoredPosition_; }

void RectTransform::ApplyLayout() {
    Vec2 expected = AnchorOffset() + anchoredPosition_;
    Vec3 local = LocalPosition();
    if (Vec2(local) != expected) {
        // Makes Changed ignore this write, which would otherwise be taken for a move from outside.
        applying_ = true;
        SetLocalPosition(Vec3(expected, local.z));
        applying_ = false;
    }
    syncedLocal_ = expected;
    syncedParent_ = Parent();
    synced_ = true;
    layoutDirty_ = false;
}

void RectTransform::Changed() {
    Transform::Changed();
    if (applying_) return;
    // The local position was written through the transform (a world placement, a reparenting):
    // the anchored position follows it. A rectangle made under its parent and not yet laid out
    // keeps its anchored position.
    Vec2 local(LocalPosition());
    bool moved = local != syncedLocal_;
    bool reparented = synced_ && Parent() != syncedParent_;
    // Solves the sum in ApplyLayout backwards, so the next layout lands on the written position
    // instead of undoing it: local 30 with offset -200 gives 230.
    if (moved || reparented) anchoredPosition_ = local - AnchorOffset();
    syncedLocal_ = local;
    syncedParent_ = Parent();
    synced_ = true;
    // Laid out again from the anchored position it now has, as every layout pass would.
    if (moved || reparented || (layoutDirty_ && !layoutQueued_)) MarkLayoutDirty();
}

// Stops at children that are plain transforms: rectangles below those have no parent rectangle, so
// their layout does not depend on this one.
void RectTransform::RelayoutTree() {
    ApplyLayout();
    for (Transform* child : Children()) {
        if (child->IsRect()) static_cast<RectTransform*>(child)->RelayoutTree();
    }
}

void RectTransform::SetAnchoredPosition(Vec2 v) {
    if (!Finite(v)) return;
    anchoredPosition_ = v;
    ApplyLayout();
}

void RectTransform::SetAnchorMin(Vec2 v) { SetAnchors(v, anchorMax_); }
void RectTransform::SetAnchorMax(Vec2 v) { SetAnchors(anchorMin_, v); }

void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
    if (!Finite(min) || !Finite(max)) return;
    anchorMin_ = min;
    anchorMax_ = max;
    RelayoutTree();
}

void RectTransform::Stretch() {
    anchorMin_ = Vec2(0);
    anchorMax_ = Vec2(1);
    sizeDelta_ = Vec2(0);
    anchoredPosition_ = Vec2(0);
    RelayoutTree();
}

void RectTransform::SetPivot(Vec2 v) {
    if (!Finite(v)) return;
    pivot_ = v;
    RelayoutTree();
}

void RectTransform::SetSizeDelta(Vec2 v) {
    if (!Finite(v)) return;
    sizeDelta_ = v;
    RelayoutTree();
}

// The upright box around all four corners, since rotation or a negative scale can make any of them
// the outermost.
Rect RectTransform::ScreenRect() const {
    Mat4 m = LocalToWorldMatrix();
    Rect r = LocalRect();
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    const Vec2 corners[4] = {{r.x, r.y}, {r.XMax(), r.y}, {r.x, r.YMax()}, {r.XMax(), r.YMax()}};
    for (Vec2 c : corners) {
        Vec4 w = m * Vec4(c, 0.0f, 1.0f);
        minX = std::min(minX, w.x);
        minY = std::min(minY, w.y);
        maxX = std::max(maxX, w.x);
        maxY = std::max(maxY, w.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

bool RectTransform::ContainsScreenPoint(Vec2 point) const {
    // Rectangles lie in the screen plane: invert the 2D part of the placement.
    Mat4 m = LocalToWorldMatrix();
    float a = m[0][0], b = m[0][1], c = m[1][0], d = m[1][1];
    float det = a * d - b * c;
    if (std::abs(det) < 1e-12f) return false;  // scaled to nothing on an axis: covers no point
    // The translation comes off first, then the inverse of the 2 by 2 part applies: with a plain
    // scale of 2, det is 4 and q (10, 6) becomes (5, 3).
    Vec2 q = point - Vec2(m[3][0], m[3][1]);
    Vec2 local((d * q.x - c * q.y) / det, (-b * q.x + a * q.y) / det);
    return LocalRect().Contains(local);
}
