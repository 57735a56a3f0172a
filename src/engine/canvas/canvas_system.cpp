/*
 * Lays out canvases, routes pointer and key input to their controls, and builds the frame's draw
 * list. AfterInput lays out first and then routes, so hits are tested against current rectangles;
 * BeforeRender lays out again and emits items. Drawing and hit testing share one tree walk,
 * CollectFrom, whose output runs from back to front: drawing reads it forwards, hit testing
 * backwards. That walk reads the hidden checkmarks gathered by RefreshSelectableState, which
 * therefore has to run before it. Input and canvas rectangles have y up, while draw-list
 * rectangles and clips have y down, so values are flipped where they cross.
 */
#include "engine/canvas/canvas_system.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas/text_layout.h"
#include "engine/engine.h"
#include "platform/gui.h"

namespace {

// A press that moves this far (pixels) inside a scroll area becomes a scroll drag.
constexpr float kScrollDragThreshold = 12.0f;

// No value means unclipped, which differs from an empty rectangle: two areas that do not overlap
// give a size of 0, so nothing inside them shows.
std::optional<DrawRect> Intersect(const std::optional<DrawRect>& a, const DrawRect& b) {
    if (!a) return b;
    float x0 = std::max(a->x, b.x), y0 = std::max(a->y, b.y);
    float x1 = std::min(a->x + a->width, b.x + b.width), y1 = std::min(a->y + a->height, b.y + b.height);
    return DrawRect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool Usable(const Behaviour* b) { return b && b->Enabled() && !b->IsPendingRemoval(); }

// The element's unrotated rectangle in draw-list pixels, its rotation, and pixels per unit.
struct Placement {
    DrawRect rect;
    float rotationDegrees = 0;
    float scaleX = 1, scaleY = 1;
    Vec2 Center() const { return {rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f}; }
    void ScaleAbout(Vec2 c, float k) {
        // Moves the centre towards c as well as shrinking the size: with c at 60 and the centre at
        // 100, k = 0.9 puts the centre at 96. A label thus stays in place on the button it shrinks
        // with.
        Vec2 mid = c + (Center() - c) * k;
        rect.width *= k;
        rect.height *= k;
        rect.x = mid.x - rect.width * 0.5f;
        rect.y = mid.y - rect.height * 0.5f;
        scaleX *= k;
        scaleY *= k;
    }
};

// Splits the world matrix into an unrotated rectangle, an angle and scales: the lengths of the
// matrix's x and y columns are the scales, and the x column's direction is the angle. The angle is
// negated because the draw list counts clockwise.
Placement PlacementOf(const RectTransform& rt, int screenHeight) {
    Mat4 m = rt.LocalToWorldMatrix();
    Rect local = rt.LocalRect();
    Vec2 c = local.Center();
    Vec4 center = m * Vec4(c.x, c.y, 0.0f, 1.0f);
    Vec3 axisX(m[0]), axisY(m[1]);
    Placement p;
    p.scaleX = glm::length(Vec2(axisX));
    p.scaleY = glm::length(Vec2(axisY));
    float w = local.width * p.scaleX, h = local.height * p.scaleY;
    // Flips y about the centre: on a screen 1000 high, a centre at y = 700 with height 100 gives a
    // top of 250.
    p.rect = {center.x - w * 0.5f, static_cast<float>(screenHeight) - center.y - h * 0.5f, w, h};
    // A half turn leaves the x axis on the x line, pointing the other way: a rotation all the same.
    if (std::abs(axisX.y) > 1e-6f || axisX.x < 0) p.rotationDegrees = -std::atan2(axisX.y, axisX.x) * math::kRad2Deg;
    return p;
}

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

bool ContainsDraw(const DrawRect& r, Vec2 p) {
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

}  // namespace

DrawRect ToDrawRect(const Rect& r, int screenHeight) {
    // The rectangle's y is its bottom edge, so the height comes off too: y = 200 and height 50 on
    // a screen 1000 high gives a top of 750.
    return {r.x, static_cast<float>(screenHeight) - r.y - r.height, r.width, r.height};
}

CanvasSystem& CanvasSystem::Get() { return Engine::Current().System<CanvasSystem>(); }

const CanvasDrawList& CanvasDrawList::Current() {
    // Static, so the returned reference stays valid when there is no engine or no canvas system.
    static const CanvasDrawList empty;
    Engine* e = Engine::CurrentOrNull();
    auto* system = e ? e->FindSystem<CanvasSystem>() : nullptr;
    return system ? system->DrawList() : empty;
}

void CanvasSystem::Register(Canvas& canvas) {
    std::erase_if(canvases_, [](const Ref<Canvas>& c) { return !c; });
    canvases_.push_back(Ref<Canvas>(&canvas));
}

void CanvasSystem::Register(Selectable& selectable) {
    std::erase_if(selectables_, [](const Ref<Selectable>& s) { return !s; });
    selectables_.push_back(Ref<Selectable>(&selectable));
}

// The result is the shared member roots_, which the next call refills; do not call this again
// while looping over an earlier result.
const std::vector<Canvas*>& CanvasSystem::RootCanvases() {
    roots_.clear();
    for (const auto& ref : canvases_) {
        Canvas* c = ref.Get();
        if (!Usable(c) || !c->Owner().ActiveInHierarchy()) continue;
        SceneObject* parent = c->Owner().Parent();
        if (parent && parent->GetComponentInParent<Canvas>()) continue;  // nested: drawn with its root
        roots_.push_back(c);
    }
    // Stable, so canvases with equal sort orders keep their registration order and do not swap
    // places between frames.
    std::stable_sort(roots_.begin(), roots_.end(),
                     [](const Canvas* a, const Canvas* b) { return a->SortOrder() < b->SortOrder(); });
    return roots_;
}

// Climbs to the top without stopping, so the outermost canvas decides. If that one is disabled the
// answer is null, even when a nested canvas is enabled.
const Canvas* CanvasSystem::DrawingCanvasOf(const RectTransform& rect) {
    const Canvas* top = nullptr;
    for (const SceneObject* o = &rect.Owner(); o; o = o->Parent()) {
        if (const Canvas* c = o->GetComponent<Canvas>()) top = c;
    }
    return Usable(top) ? top : nullptr;
}

void CanvasSystem::MarkTreeDirty(Transform& top) {
    if (top.IsRect()) static_cast<RectTransform&>(top).MarkLayoutDirty();
    // Goes through plain transforms too, since rectangles may hang below them.
    for (Transform* child : top.Children()) MarkTreeDirty(*child);
}

void CanvasSystem::LayOutPending(Canvas::FitArea area) {
    if (pendingLayout_.empty()) return;
    // Laying out moves rectangles, which may ask for more: those wait for the next pass, and so
    // do those of canvases fitted in the other pass.
    layingOut_.swap(pendingLayout_);
    for (const auto& ref : layingOut_) {
        RectTransform* rt = ref.Get();
        // Skips entries whose flag was cleared since they were queued, for instance by an earlier
        // entry for the same rectangle.
        if (!rt || !rt->layoutQueued_) continue;
        if (!rt->layoutDirty_ || rt->IsPendingRemoval()) {
            rt->layoutQueued_ = false;
            continue;
        }
        const SceneObject& o = rt->Owner();
        const Canvas* canvas = o.ActiveInHierarchy() && !o.IsPendingRemoval() ? DrawingCanvasOf(*rt) : nullptr;
        if (canvas && canvas->GetFitArea() != area) {
            // The flag stays set here because the rectangle is still queued, only for the other
            // pass.
            pendingLayout_.push_back(ref);
            continue;
        }
        // Cleared before ApplyLayout so that a request made during layout is not wiped out.
        // Without a drawing canvas the rectangle leaves the queue still dirty; Canvas::OnEnable
        // marks the tree again.
        rt->layoutQueued_ = false;
        if (canvas) rt->ApplyLayout();
    }
    layingOut_.clear();
}

// The order matters: whole-screen canvases are fitted and laid out first, so that the elements
// reserving an edge have their final rectangles when they are measured. Only then are the
// safe-area canvases fitted to what remains.
void CanvasSystem::Layout() {
    const std::vector<Canvas*>& roots = RootCanvases();
    for (Canvas* c : roots) {
        if (c->GetFitArea() == Canvas::FitArea::WholeScreen) c->Fit();
    }
    LayOutPending(Canvas::FitArea::WholeScreen);
    MeasureReservedEdges();
    for (Canvas* c : roots) {
        if (c->GetFitArea() == Canvas::FitArea::SafeArea) c->Fit();
    }
    LayOutPending(Canvas::FitArea::SafeArea);
}

// Reserving twice does no harm, as the measuring takes the largest extent and not a sum. An
// element reserves only while it is active, so hiding it gives the space back.
void CanvasSystem::ReserveScreenEdge(RectTransform& element) {
    std::erase_if(reservations_, [](const Ref<RectTransform>& r) { return !r; });
    reservations_.push_back(Ref<RectTransform>(&element));
}

void CanvasSystem::MeasureReservedEdges() {
    std::erase_if(reservations_, [](const Ref<RectTransform>& r) { return !r; });
    const float h = static_cast<float>(Engine::Current().ScreenHeight());
    // Within a pixel of the edge counts as on it: the element's rectangle is rounded nowhere.
    constexpr float kOnEdge = 1.0f;
    float bottom = 0, top = 0;
    for (const auto& ref : reservations_) {
        RectTransform* rt = ref.Get();
        if (!rt || rt->Owner().IsPendingRemoval() || !rt->Owner().ActiveInHierarchy()) continue;
        Rect r = rt->ScreenRect();
        // Only the part on screen counts, with y up: a banner sliding in at y = -50 to 100
        // reserves 100, and one wholly below the screen reserves 0. An element touching both edges
        // counts for the bottom alone.
        if (r.y <= kOnEdge) bottom = std::max(bottom, r.YMax());
        else if (r.YMax() >= h - kOnEdge) top = std::max(top, h - r.y);
    }
    reservedBottom_ = bottom;
    reservedTop_ = top;
}

Rect CanvasSystem::SafeArea() const {
    const Engine& engine = Engine::Current();
    const float w = static_cast<float>(engine.ScreenWidth()), h = static_cast<float>(engine.ScreenHeight());
    // A banner on an edge the device keeps too covers the larger of the two. Whatever the edges
    // reserve, a sliver of screen stays to lay out in.
    const Engine::EdgeInsets insets = engine.ScreenInsets();
    const float bottom = std::min(std::max(reservedBottom_, insets.bottom), h * 0.5f);
    const float top = std::min(std::max(reservedTop_, insets.top), h * 0.5f);
    const float left = std::min(insets.left, w * 0.5f), right = std::min(insets.right, w * 0.5f);
    return {left, bottom, std::max(0.0f, w - left - right), std::max(0.0f, h - bottom - top)};
}

// Visits an object's own graphics before its children, so children draw on top of parents and
// later siblings on top of earlier ones. Clip and press are passed by value: what an object adds
// applies to its subtree and not to its siblings.
void CanvasSystem::CollectFrom(Transform& t, std::optional<DrawRect> clip, Press press, std::vector<Visible>& out) {
    SceneObject& o = t.Owner();
    if (!o.ActiveInHierarchy() || o.IsPendingRemoval()) return;
    // The outermost pressed control with a scale sets it for the whole subtree; a pressed control
    // further in does not shrink it a second time.
    if (press.scale == 1.0f) {
        for (Selectable* s : o.GetComponents<Selectable>()) {
            auto* rt = RectTransform::Of(o);
            if (!Usable(s) || !s->IsPressed() || !rt || s->PressedScale() == 1.0f) continue;
            press.scale = s->PressedScale();
            press.center = PlacementOf(*rt, Engine::Current().ScreenHeight()).Center();
            break;
        }
    }
    for (const auto& component : o.Components()) {
        auto* g = component_detail::Cast<Graphic>(component.get());
        if (!Usable(g)) continue;
        // Hides this graphic alone; the object's children are still visited.
        if (std::find(hidden_.begin(), hidden_.end(), g) != hidden_.end()) continue;
        out.push_back({g, clip, press});
    }
    // Narrowed only after the object's own graphics were collected, so a scroll area's background
    // is not cut by its own viewport, while its children are.
    if (auto* scroll = o.GetComponent<ScrollArea>(); Usable(scroll)) {
        if (auto* rt = RectTransform::Of(o)) {
            clip = Intersect(clip, ToDrawRect(rt->ScreenRect(), Engine::Current().ScreenHeight()));
        }
    }
    for (Transform* child : t.Children()) CollectFrom(*child, clip, press, out);
}

void CanvasSystem::CollectVisible(std::vector<Visible>& out) {
    RefreshSelectableState();
    for (Canvas* c : RootCanvases()) CollectFrom(c->Owner().GetTransform(), std::nullopt, {}, out);
}

void CanvasSystem::RefreshSelectableState() {
    tints_.clear();
    hidden_.clear();
    std::erase_if(selectables_, [](const Ref<Selectable>& s) { return !s; });
    for (const auto& ref : selectables_) {
        Selectable* s = ref.Get();
        if (!s || s->IsPendingRemoval()) continue;
        // A checkmark shows the state even while its toggle is switched off.
        if (auto* toggle = component_detail::Cast<Toggle>(s); toggle && !toggle->IsOn()) {
            if (const Graphic* mark = toggle->Checkmark()) hidden_.push_back(mark);
        }
        // Controls that are switched off or inactive add no tint, and Emit then draws their
        // graphic with plain white, that is, in its own colour.
        if (!Usable(s) || !s->Owner().ActiveInHierarchy()) continue;
        if (const Graphic* g = s->TargetGraphic()) tints_.emplace_back(g, s->CurrentTint());
    }
}

// The press scale in v is ignored on purpose of the test: the full rectangle counts, so a finger
// on the rim of a held button does not lose it when the button shrinks.
bool CanvasSystem::HitBy(const Visible& v, Vec2 point) const {
    if (!v.graphic->RaycastTarget()) return false;
    RectTransform* rt = v.graphic->GetRectTransform();
    if (!rt || !rt->ContainsScreenPoint(point)) return false;
    if (v.clip) {
        // The clip is in draw-list space, so the pointer's y is flipped first: y = 300 on a screen
        // 1000 high is tested as 700.
        Vec2 drawPoint(point.x, static_cast<float>(Engine::Current().ScreenHeight()) - point.y);
        if (!ContainsDraw(*v.clip, drawPoint)) return false;
    }
    return true;
}

Graphic* CanvasSystem::GraphicAt(Vec2 point) {
    std::vector<Visible> visible;
    CollectVisible(visible);
    // Backwards, because the last graphic collected is the one drawn on top.
    for (auto it = visible.rbegin(); it != visible.rend(); ++it) {
        if (HitBy(*it, point)) return it->graphic;
    }
    return nullptr;
}

Selectable* CanvasSystem::SelectableAt(Vec2 point) {
    Graphic* g = GraphicAt(point);
    if (!g) return nullptr;
    // Climbs from the graphic to the nearest usable control, so a press on a button's label finds
    // the button. Only the topmost hit is followed: a panel without a control blocks whatever lies
    // beneath it.
    for (SceneObject* o = &g->Owner(); o; o = o->Parent()) {
        for (Selectable* s : o->GetComponents<Selectable>()) {
            if (!Usable(s)) continue;
            return s->Interactable() ? s : nullptr;  // a disabled control swallows the press
        }
    }
    return nullptr;
}

void CanvasSystem::AfterInput() {
    Layout();
    RoutePointer();
    RouteKeys();
}

const std::vector<Selectable*>& CanvasSystem::KeyReachable() {
    keyReachable_.clear();
    const Engine& engine = Engine::Current();
    const Rect screen{0, 0, static_cast<float>(engine.ScreenWidth()), static_cast<float>(engine.ScreenHeight())};
    for (const auto& ref : selectables_) {
        Selectable* s = ref.Get();
        if (!Usable(s) || !s->ReachableByKeys() || !s->Interactable() || !s->Owner().ActiveInHierarchy()) continue;
        if (!component_detail::Cast<Button>(s) && !component_detail::Cast<Toggle>(s)) continue;
        RectTransform* rt = s->GetRectTransform();
        // A menu resting off the screen is out of reach, though nothing covers it there.
        const Vec2 centre = rt ? rt->ScreenRect().Center() : Vec2(-1, -1);
        if (!screen.Contains(centre)) continue;
        // Asks what a press at the centre would reach, so a control covered by a dialog there is
        // left out.
        if (SelectableAt(centre) == s) keyReachable_.push_back(s);
    }
    auto place = [](const Selectable* s) {
        Vec2 c = s->GetRectTransform()->ScreenRect().Center();
        // Reading order: y is up, so negating it puts higher controls first, then left before
        // right. Rounding lets a row with tiny height differences sort by x: centres at y = 500.2
        // and 499.8 both count as 500.
        return std::pair(-std::round(c.y), c.x);
    };
    std::stable_sort(keyReachable_.begin(), keyReachable_.end(),
                     [&](const Selectable* a, const Selectable* b) { return place(a) < place(b); });
    return keyReachable_;
}

void CanvasSystem::RouteKeys() {
    const InputState& input = Engine::Current().GetInput();
    auto pressed = [&](Key k) { return input.keyPressed[static_cast<size_t>(k)]; };
    // Only the ring goes; focus_ stays, so the next key shows the ring at the same control if it
    // can still be reached.
    if (input.pointerPressed) ringShown_ = false;
    int step = 0;
    if (pressed(Key::Tab)) step = input.keyDown[static_cast<size_t>(Key::Shift)] ? -1 : 1;
    if (pressed(Key::Down) || pressed(Key::Right)) step = 1;
    if (pressed(Key::Up) || pressed(Key::Left)) step = -1;
    const bool press = pressed(Key::Return) || pressed(Key::Space);
    // While the ring shows it follows what is on screen: a menu that closed takes its focus along.
    if (!ringShown_ && step == 0 && !press) return;
    const std::vector<Selectable*>& controls = KeyReachable();
    auto at = std::find(controls.begin(), controls.end(), focus_.Get());
    // Covers a focus that was never set, has gone or is now out of reach: it falls back to the
    // first control, or to none when the list is empty.
    if (at == controls.end()) {
        focus_ = controls.empty() ? nullptr : controls.front();
        at = controls.begin();
    }
    if (controls.empty() || (step == 0 && !press)) return;
    // The first key only reveals the ring; it neither moves the focus nor clicks, so the user sees
    // what a second key will act on.
    if (!ringShown_) {
        ringShown_ = true;
        return;
    }
    if (press) {
        (*at)->Click();
        return;
    }
    const long n = static_cast<long>(controls.size());
    // Adding n keeps the remainder from going negative: with 3 controls, stepping back from index
    // 0 gives (0 - 1 + 3) % 3 = 2, the last one.
    focus_ = controls[static_cast<size_t>(((at - controls.begin()) + step + n) % n)];
}

void CanvasSystem::EmitFocusRing() {
    Selectable* s = KeyFocus();
    RectTransform* rt = s ? s->GetRectTransform() : nullptr;
    if (!rt) return;
    const Canvas* canvas = DrawingCanvasOf(*rt);
    const float unit = canvas ? canvas->ScaleFactor() : 1.0f;
    const Image* face = component_detail::Cast<Image>(s->TargetGraphic());
    const float radius = face ? face->CornerRadius() * unit : 0.0f;
    // A dark ring with a light one inside it shows on the sky, the road and the cream cards alike.
    const float width = std::max(3.0f, 14.0f * unit), gap = std::max(2.0f, 10.0f * unit);
    DrawRect around = ToDrawRect(rt->ScreenRect(), list_.screenHeight);
    struct Ring {
        float outset, width;
        Color color;
    } rings[] = {{gap + width, width, Color(0.08f, 0.09f, 0.2f, 1)}, {gap + width * 0.45f, width * 0.45f, Color::White()}};
    // Outlines are drawn inward from the item's edge. At unit 1 the dark ring reaches from 24
    // pixels outside the control in to 10, and the light one, added later and so on top, from 16.3
    // in to 10.
    for (const Ring& ring : rings) {
        CanvasDrawItem item;
        item.rect = {around.x - ring.outset, around.y - ring.outset, around.width + 2 * ring.outset,
                     around.height + 2 * ring.outset};
        // Alpha 0 leaves the inside unfilled so the control shows through; only the outline is
        // visible.
        item.color = Color(1, 1, 1, 0);
        item.shape = face && face->Shape() == ImageShape::Circle ? ImageShape::Circle : ImageShape::RoundedRect;
        // The radius grows with the outset so the corners run parallel to the control's, up to
        // half the shorter side.
        item.cornerRadius = std::min(radius + ring.outset, 0.5f * std::min(item.rect.width, item.rect.height));
        item.outlineWidth = ring.width;
        item.outlineColor = ring.color;
        item.element = s->InstanceId();
        item.canvasSortOrder = canvas ? canvas->SortOrder() : 0;
        list_.items.push_back(std::move(item));
    }
}

void CanvasSystem::RoutePointer() {
    const InputState& input = Engine::Current().GetInput();
    const Vec2 position = input.pointerPosition;

    if (input.pointerPressed) {
        // Clears a press whose release never arrived, which would otherwise leave that control
        // looking held.
        if (Selectable* old = pressed_.Get()) old->pressed_ = false;
        pressed_.Reset();
        scrollCandidate_.Reset();
        scrolling_ = false;
        pressPosition_ = lastPosition_ = position;
        // The scroll area is only a candidate: the same press may also take hold of a button, and
        // movement decides between them below.
        if (Graphic* g = GraphicAt(position)) {
            for (SceneObject* o = &g->Owner(); o; o = o->Parent()) {
                if (auto* scroll = o->GetComponent<ScrollArea>(); Usable(scroll)) {
                    scrollCandidate_ = scroll;
                    break;
                }
            }
        }
        if (Selectable* s = SelectableAt(position)) {
            pressed_ = s;
            s->pressed_ = true;
            s->PointerDown(position);
        }
    }

    const bool held = input.pointerDown && !input.pointerReleased;
    // The frame of the press is left out, since PointerDown has already had that position.
    if (held && !input.pointerPressed && position != lastPosition_) {
        ScrollArea* scroll = scrollCandidate_.Get();
        Selectable* s = pressed_.Get();
        // A slider keeps the pointer once pressed, so vertical wobble while dragging it does not
        // scroll the area around it.
        bool sliderDrag = s && component_detail::Cast<Slider>(s);
        // Measured from where the press began, not from the last frame: pressed at y = 400, a move
        // to 410 is still a press and 413 starts a scroll. Letting go of the control then means
        // the release will not click it.
        if (scroll && !scrolling_ && !sliderDrag && std::abs(position.y - pressPosition_.y) > kScrollDragThreshold) {
            scrolling_ = true;
            if (s) s->pressed_ = false;
            pressed_.Reset();
        }
        if (scrolling_ && scroll) {
            RectTransform* viewport = scroll->GetRectTransform();
            float unitsPerPixel = 1.0f;
            if (viewport) {
                float pixels = viewport->ScreenRect().height;
                float units = viewport->Size().y;
                if (pixels > 1e-3f) unitsPerPixel = units / pixels;
            }
            // Converts pixels to canvas units so the content keeps up with the finger: a viewport
            // of 400 units on 800 pixels turns 20 pixels upwards into 10 units. Only the movement
            // since the last position is applied, not the whole way from the press.
            scroll->ScrollBy((position.y - lastPosition_.y) * unitsPerPixel);
        } else if (s) {
            s->PointerDrag(position);
        }
        lastPosition_ = position;
    }

    if (input.wheel != 0.0f) {
        if (Graphic* g = GraphicAt(position)) {
            // The nearest usable scroll area takes the wheel, even if it is already at its end;
            // outer ones get nothing.
            for (SceneObject* o = &g->Owner(); o; o = o->Parent()) {
                if (auto* scroll = o->GetComponent<ScrollArea>(); Usable(scroll)) {
                    // Turning the wheel away from oneself shows what lies further up.
                    scroll->ScrollBy(-input.wheel * scroll->WheelStep());
                    break;
                }
            }
        }
    }

    if (input.pointerReleased) {
        Selectable* s = pressed_.Get();
        if (s) {
            s->pressed_ = false;
            // Clicks only if the release lands on the control that was pressed; sliding off and
            // back again still counts. A press and release within one frame pass through both
            // blocks and click too. The control is not touched after Click, as a listener may
            // remove it.
            if (!scrolling_ && Usable(s) && s->Interactable() && SelectableAt(position) == s) s->Click();
        }
        pressed_.Reset();
        scrollCandidate_.Reset();
        scrolling_ = false;
    }
}

void CanvasSystem::BeforeRender() {
    // Cleared before the early return, so labels queued in a headless run do not pile up from
    // frame to frame.
    list_.guiLabels.clear();
    Presenter* presenter = Engine::Current().GetPresenter();
    if (presenter && !presenter->DrawsFrames()) return;  // a headless run: nobody looks
    BuildDrawList();
}

void CanvasSystem::BuildDrawList() {
    Engine& engine = Engine::Current();
    list_.screenWidth = engine.ScreenWidth();
    list_.screenHeight = engine.ScreenHeight();
    list_.frame = engine.GetClock().frame;
    list_.items.clear();
    // Laid out again because things may have moved since AfterInput.
    Layout();
    for (Canvas* c : RootCanvases()) {
        std::vector<Visible> visible;
        // CollectVisible cannot be used inside this loop: it calls RootCanvases, which would
        // refill the list being looped over.
        RefreshSelectableState();
        CollectFrom(c->Owner().GetTransform(), std::nullopt, {}, visible);
        for (const Visible& v : visible) Emit(v, c->SortOrder());
    }
    // Added after the canvases, so the ring lies on top of them whatever their sort order.
    EmitFocusRing();
    // Labels not drawn this frame (removed, hidden) give their cached lines back.
    std::erase_if(textCache_, [&](const auto& entry) { return entry.second.used != list_.frame; });
}

void CanvasSystem::Emit(const Visible& v, int sortOrder) {
    RectTransform* rt = v.graphic->GetRectTransform();
    if (!rt) return;
    Placement p = PlacementOf(*rt, list_.screenHeight);
    if (v.press.scale != 1.0f) p.ScaleAbout(v.press.center, v.press.scale);
    Color tint = Color::White();
    // There is no break, so when two controls target the same graphic the later one's tint wins.
    for (const auto& [g, t] : tints_) {
        if (g == v.graphic) tint = t;
    }
    CanvasDrawItem item;
    item.rect = p.rect;
    item.rotationDegrees = p.rotationDegrees;
    item.color = Multiply(v.graphic->GetColor(), tint);
    item.clipped = v.clip.has_value();
    if (v.clip) item.clip = *v.clip;
    item.element = v.graphic->InstanceId();
    item.canvasSortOrder = sortOrder;

    if (auto* image = component_detail::Cast<Image>(v.graphic)) {
        // The smaller scale keeps corners and outlines from growing with a stretch along one axis:
        // scales of 2 and 1 leave a radius of 10 at 10 pixels.
        float unit = std::min(p.scaleX, p.scaleY);
        item.kind = DrawItemKind::Shape;
        item.shape = image->Shape();
        item.cornerRadius = std::min(image->CornerRadius() * unit, 0.5f * std::min(p.rect.width, p.rect.height));
        item.outlineWidth = image->OutlineWidth() * unit;
        item.outlineColor = Multiply(image->OutlineColor(), tint);
    } else if (auto* label = component_detail::Cast<TextLabel>(v.graphic)) {
        item.kind = DrawItemKind::Text;
        TextLayoutSettings settings;
        // Laid out at the origin and shifted afterwards, so a label that only moves, as in a
        // scrolling list, finds its lines unchanged in the cache.
        settings.rect = {0, 0, p.rect.width, p.rect.height};
        settings.pixelsPerUnit = p.scaleY;
        settings.alignment = label->Alignment();
        settings.wrap = label->Wrapping();
        settings.lineSpacing = label->LineSpacing();
        settings.color = label->GetColor();
        settings.tint = tint;
        // Line tops are measured in the unrotated rectangle, so for turned text they do not tell
        // what lies inside the clip.
        const bool cull = item.clipped && item.rotationDegrees == 0.0f;
        for (const DrawTextLine& laid : LinesOf(*label, settings)) {
            const float top = laid.top + p.rect.y;
            // Lines scrolled wholly out of the clip rectangle are left out.
            if (cull && (top + laid.height < item.clip.y || top > item.clip.y + item.clip.height)) continue;
            // Copied because the laid-out lines belong to the cache and must stay relative to the
            // origin.
            DrawTextLine line = laid;
            line.top = top;
            line.baseline += p.rect.y;
            for (DrawTextRun& run : line.runs) run.x += p.rect.x;
            item.lines.push_back(std::move(line));
        }
    } else {
        return;  // a graphic kind the renderer does not know
    }
    list_.items.push_back(std::move(item));
}

const std::vector<DrawTextLine>& CanvasSystem::LinesOf(const TextLabel& label, const TextLayoutSettings& s) {
    CachedText& c = textCache_[label.InstanceId()];
    // Stamped before the comparison so that reused lines also survive the clean-up at the end of
    // BuildDrawList.
    c.used = list_.frame;
    // Each input that shapes the lines has to be compared here and stored below; one left out
    // would leave stale text on screen. Colours are included because the runs carry their final
    // colour.
    const bool same = c.measure == CanvasTextMeasureGeneration() && c.text == label.Text() &&
                      c.rich == label.RichText() && c.bold == label.Bold() && c.fontSize == label.FontSize() &&
                      c.shrink == label.ShrinksToFit() &&
                      c.wrap == s.wrap && c.pixelsPerUnit == s.pixelsPerUnit && c.width == s.rect.width &&
                      c.height == s.rect.height && c.lineSpacing == s.lineSpacing && c.alignment == s.alignment &&
                      c.color == s.color && c.tint == s.tint && !c.lines.empty();
    if (same) return c.lines;
    c.text = label.Text();
    c.rich = label.RichText();
    c.bold = label.Bold();
    c.shrink = label.ShrinksToFit();
    c.fontSize = label.FontSize();
    c.wrap = s.wrap;
    c.pixelsPerUnit = s.pixelsPerUnit;
    c.width = s.rect.width;
    c.height = s.rect.height;
    c.lineSpacing = s.lineSpacing;
    c.alignment = s.alignment;
    c.color = s.color;
    c.tint = s.tint;
    c.measure = CanvasTextMeasureGeneration();
    const std::vector<TextSpan> spans = ParseRichText(c.text, c.rich, c.fontSize, c.bold);
    c.lines = LayoutText(spans, s);
    if (c.shrink) {
        float widest = 0;
        for (const DrawTextLine& line : c.lines) {
            // From the first run's left edge to the last one's right, so an offset from alignment
            // does not count as width.
            if (!line.runs.empty()) widest = std::max(widest, line.runs.back().x + line.runs.back().width - line.runs.front().x);
        }
        if (widest > s.rect.width && widest > 0.0f) {
            TextLayoutSettings smaller = s;
            smaller.pixelsPerUnit *= s.rect.width / widest;
            c.lines = LayoutText(spans, smaller);
        }
    }
    return c.lines;
}

void CanvasSystem::QueueLabel(const Rect& rect, const std::string& text, const GuiStyle& style) {
    GuiLabelItem label;
    // Copied without a flip: label rectangles are given with y down already.
    label.rect = {rect.x, rect.y, rect.width, rect.height};
    label.text = text;
    label.fontSize = static_cast<float>(style.fontSize > 0 ? style.fontSize : 14);
    label.lineHeight = kLineHeightFactor * label.fontSize;
    label.color = style.textColor;
    label.alignment = style.alignment;
    TextLayoutSettings settings;
    settings.rect = label.rect;
    // Only the split text is kept from this layout; the real alignment travels with the item for
    // the renderer to apply.
    settings.alignment = TextAlignment::UpperLeft;
    settings.wrap = style.wordWrap;
    // Rich text is off, so tags appear as typed.
    for (const DrawTextLine& line : LayoutText(ParseRichText(text, false, label.fontSize, false), settings)) {
        std::string joined;
        for (const auto& run : line.runs) joined += run.text;
        label.lines.push_back(std::move(joined));
    }
    list_.guiLabels.push_back(std::move(label));
}
