/*
 * Gives canvases, labels, toggles, sliders and scroll areas their behaviour: fitting a canvas to
 * the screen, measuring text, and turning values into rectangle changes. Canvases and selectables
 * register with CanvasSystem on creation; its layout step then calls Fit on the root canvases
 * before pending rectangles are laid out. A slider keeps its value as a number and mirrors it into
 * the anchors of its fill and handle, whereas a scroll area stores no offset: its position is the
 * content's anchored position. User values are checked for finiteness and clamped before they
 * reach a rectangle.
 */
#include <algorithm>
#include <cmath>

#include "engine/canvas/canvas_system.h"
#include "engine/canvas/text_layout.h"
#include "engine/engine.h"
#include "platform/gui.h"
#include "platform/log.h"

namespace {
// Indexed by the enum's numeric value, so the order must follow ImageShape; the assertion below
// compares only the counts and would not notice two swapped names.
const char* const kShapeNames[] = {"RoundedRect", "Circle",  "Arrow", "Hand",     "Diamond",
                                   "Pause",       "Restart", "Sound", "Vibration"};
static_assert(sizeof(kShapeNames) / sizeof(kShapeNames[0]) == static_cast<size_t>(ImageShape::Count));

const char* const kAlignmentNames[] = {"UpperLeft",  "UpperCenter",  "UpperRight", "MiddleLeft", "MiddleCenter",
                                       "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
static_assert(sizeof(kAlignmentNames) / sizeof(kAlignmentNames[0]) == static_cast<size_t>(TextAlignment::Count));

}  // namespace

const char* ImageShapeName(ImageShape shape) {
    size_t i = static_cast<size_t>(shape);
    return i < static_cast<size_t>(ImageShape::Count) ? kShapeNames[i] : "Unknown";
}

const char* TextAlignmentName(TextAlignment alignment) {
    size_t i = static_cast<size_t>(alignment);
    return i < static_cast<size_t>(TextAlignment::Count) ? kAlignmentNames[i] : "Unknown";
}

void ReportUiListenerFailure(const char* what) { Log::Error(std::string("A UI event listener failed: ") + what); }

// ---- Canvas ----

void Canvas::OnCreate() {
    // Returning before Register keeps the canvas out of the system's list, so it is never fitted
    // or used as a root.
    if (!RectTransform::Of(Owner())) {
        Log::Error("Canvas on '" + Owner().Name() + "' needs a rectangle transform; it draws nothing");
        return;
    }
    CanvasSystem::Get().Register(*this);
    Fit();
}

// Rectangles are laid out only while a canvas draws them: one that starts drawing lays its
// whole tree out afresh.
void Canvas::OnEnable() {
    if (RectTransform* rt = RectTransform::Of(Owner())) CanvasSystem::MarkTreeDirty(*rt);
}

void Canvas::SetReferenceResolution(Vec2 v) {
    // Written as a negated comparison so NaN fails as well as zero and negatives; ScaleFactor
    // divides by both components.
    if (!(v.x > 0.0f) || !(v.y > 0.0f) || !std::isfinite(v.x) || !std::isfinite(v.y)) {
        Log::Warning("Canvas reference resolution must be positive; keeping " + std::to_string(int(referenceResolution_.x)) +
                     " x " + std::to_string(int(referenceResolution_.y)));
        return;
    }
    referenceResolution_ = v;
}

void Canvas::SetLeastPointsPerUnit(float points) {
    // Zero is allowed and switches the floor off: in ScaleFactor the room divided by 0 is
    // infinite, so the room test passes and max(fit, 0) gives fit.
    if (std::isfinite(points) && points >= 0.0f) leastPointsPerUnit_ = points;
}

Rect Canvas::FitRect() const {
    return fitArea_ == FitArea::SafeArea
               ? Screen::SafeArea()
               : Rect{0, 0, static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
}

float Canvas::ScaleFactor() const {
    const Rect area = FitRect();
    // Fit and Room divide by the result, so an empty area gives 1 rather than 0.
    if (!(area.width > 0.0f) || !(area.height > 0.0f)) return 1.0f;
    // The tighter axis decides, so the whole reference area fits: 1000 x 2000 units in 500 x 800
    // pixels gives min(0.5, 0.4) = 0.4, and Room is then 1250 x 2000 units.
    const float fit = std::min(area.width / referenceResolution_.x, area.height / referenceResolution_.y);
    // A fit area that would hold less than the least room at the least scale is no phone's or
    // window's a player plays in (a sliver of a window): there the reference area fits whole.
    const float least = leastPointsPerUnit_ * Screen::PixelsPerPoint();
    if (area.width / least < kLeastRoom.x || area.height / least < kLeastRoom.y) return fit;
    return std::max(fit, least);
}

Vec2 Canvas::Room() const {
    const Rect area = FitRect();
    const float s = ScaleFactor();
    return {area.width / s, area.height / s};
}

RectTransform& Canvas::GetRectTransform() const { return *RectTransform::Of(Owner()); }

RectTransform& Canvas::SafeArea() {
    if (!safeArea_) {
        RectTransform* area = RectTransform::Create("SafeArea", &GetRectTransform());
        area->SetPivot({0.5f, 0.5f});
        // With no size of its own, the area spans exactly the anchors that Fit sets; hence the Fit
        // call before the reference is handed out.
        area->SetSizeDelta({0, 0});
        safeArea_ = area;
        Fit();
    }
    return *safeArea_;
}

void Canvas::Fit() {
    RectTransform* rt = RectTransform::Of(Owner());
    if (!rt) return;
    const float s = ScaleFactor();
    const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    const Vec3 center(w * 0.5f, h * 0.5f, 0.0f);
    // The position set below is where the pivot goes, so the canvas covers the screen only if the
    // pivot is its middle.
    if (rt->pivot_ != Vec2(0.5f)) {
        rt->pivot_ = Vec2(0.5f);
        rt->RelayoutTree();
    }
    if (rt->Parent()) {
        // Under a plain transform the canvas still covers the screen.
        if (rt->Position() != center) rt->SetPosition(center);
        if (rt->Rotation() != Quat(1, 0, 0, 0)) rt->SetRotation(Quat(1, 0, 0, 0));
        Vec3 parentScale = rt->Parent()->LossyScale();
        auto safe = [](float v) { return std::abs(v) > 1e-8f ? v : 1.0f; };
        // Divides the parent's scale out so that the scale on screen is s: under a parent scaled
        // by 2, s = 0.5 needs a local 0.25. A parent axis scaled to nearly 0 counts as 1 to avoid
        // dividing by it.
        Vec3 local(s / safe(parentScale.x), s / safe(parentScale.y), s / safe(parentScale.z));
        if (rt->LocalScale() != local) rt->SetLocalScale(local);
    } else {
        if (rt->LocalPosition() != center) rt->SetLocalPosition(center);
        if (rt->LocalRotation() != Quat(1, 0, 0, 0)) rt->SetLocalRotation(Quat(1, 0, 0, 0));
        if (rt->LocalScale() != Vec3(s)) rt->SetLocalScale(Vec3(s));
    }
    // The whole screen in canvas units, even when fitted to the safe area, since that choice
    // changes only the scale. A screen of 1080 x 1920 at scale 0.5 gives 2160 x 3840.
    Vec2 size(w / s, h / s);
    // The size delta is the full size only while both anchors coincide, so split anchors are put
    // right even if the size already matches.
    if (rt->SizeDelta() != size || rt->AnchorMin() != rt->AnchorMax()) {
        rt->anchorMin_ = rt->anchorMax_ = Vec2(0.5f);
        rt->SetSizeDelta(size);
    }
    if (RectTransform* area = safeArea_.Get(); area && w > 0.0f && h > 0.0f) {
        Rect safe = Screen::SafeArea();
        // Anchors are fractions of the screen: a safe area from y = 100 to 1900 on a height of
        // 2000 gives 0.05 and 0.95.
        Vec2 min(safe.x / w, safe.y / h), max(safe.XMax() / w, safe.YMax() / h);
        if (area->AnchorMin() != min || area->AnchorMax() != max) area->SetAnchors(min, max);
    }
    const Vec2 room = Room();
    // Differences under half a unit are taken as rounding and stay silent. The new room is stored
    // before the listeners run, so a Fit caused by one of them does not announce the same room
    // again.
    if (std::abs(room.x - fittedRoom_.x) >= 0.5f || std::abs(room.y - fittedRoom_.y) >= 0.5f) {
        fittedRoom_ = room;
        onRoomChanged_.Invoke(room);
    }
}

// ---- TextLabel ----

std::string TextLabel::PlainText() const { return PlainTextOf(ParseRichText(text_, richText_, fontSize_, bold_)); }

float TextLabel::PreferredHeight() const {
    RectTransform* rt = GetRectTransform();
    if (!rt) return 0.0f;
    // Laid out in pixels at the scale it is drawn at, so it wraps where the drawn text wraps.
    const Vec2 size = rt->Size();
    const Rect onScreen = rt->ScreenRect();
    // A width of 0 falls back to 1, which keeps the division at the end finite. A label 400 units
    // wide on 200 pixels gives 0.5, so 47 pixels of lines come back as 94 units.
    const float pixelsPerUnit = size.x > 0.0f && onScreen.width > 0.0f ? onScreen.width / size.x : 1.0f;
    TextLayoutSettings settings;
    settings.rect = {0, 0, size.x * pixelsPerUnit, size.y * pixelsPerUnit};
    settings.pixelsPerUnit = pixelsPerUnit;
    settings.alignment = TextAlignment::UpperLeft;
    settings.wrap = wrapping_;
    settings.lineSpacing = lineSpacing_;
    std::vector<DrawTextLine> lines = LayoutText(ParseRichText(text_, richText_, fontSize_, bold_), settings);
    if (lines.empty()) return 0.0f;
    return (lines.back().top + lines.back().height - lines.front().top) / pixelsPerUnit;
}

// ---- Selectable ----

void Selectable::OnCreate() { CanvasSystem::Get().Register(*this); }

void Selectable::SetInteractable(bool v) {
    interactable_ = v;
    // Disabling a control in mid-press ends the pressed look at once; RoutePointer checks
    // Interactable again before it clicks.
    if (!v) pressed_ = false;
}

Graphic* Selectable::TargetGraphic() const {
    if (Graphic* g = targetGraphic_.Get()) return g;
    return Owner().GetComponent<Image>();
}

Color Selectable::CurrentTint() const {
    if (!interactable_) return disabledTint_;
    return pressed_ ? pressedTint_ : normalTint_;
}

// ---- Toggle ----

void Toggle::SetIsOn(bool on) {
    if (isOn_ == on) return;
    // Stored before the event goes out, so a listener that reads the toggle sees the new state,
    // and one that sets the same state again stops at the check above.
    isOn_ = on;
    onValueChanged_.Invoke(on);
}

// ---- Slider ----

void Slider::SetValueWithoutNotify(float v) {
    if (!std::isfinite(v)) return;
    value_ = math::Clamp(v, min_, max_);
    UpdateVisuals();
}

void Slider::SetValue(float v) {
    if (!std::isfinite(v)) return;
    float before = value_;
    SetValueWithoutNotify(v);
    // Compared after clamping: with a range of 0 to 10 and the value at 10, setting 12 changes
    // nothing and notifies nobody.
    if (value_ != before) onValueChanged_.Invoke(value_);
}

void Slider::SetRange(float min, float max) {
    if (!std::isfinite(min) || !std::isfinite(max)) return;
    if (max < min) std::swap(min, max);
    min_ = min;
    max_ = max;
    // Clamps the old value into the new range and notifies if that moved it: 8 becomes 5 when the
    // range shrinks to 0 to 5.
    SetValue(value_);
    UpdateVisuals();
}

// A range of 2 to 6 with value 3 gives 0.25; an empty range gives 0 instead of dividing by zero.
float Slider::NormalizedValue() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0f; }

void Slider::SetFillRect(RectTransform* fill) {
    fill_ = fill;
    UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* handle) {
    handle_ = handle;
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    const float n = NormalizedValue();
    if (RectTransform* fill = fill_.Get()) {
        fill->anchorMin_ = Vec2(0, 0);
        fill->anchorMax_ = Vec2(n, 1);
        fill->sizeDelta_ = Vec2(0);
        fill->anchoredPosition_ = Vec2(0);
        fill->RelayoutTree();
    }
    if (RectTransform* handle = handle_.Get()) {
        // Both anchors share x = n, so the handle sits at the value and keeps the width from its
        // own size delta, which is left alone here.
        handle->anchorMin_ = Vec2(n, 0);
        handle->anchorMax_ = Vec2(n, 1);
        handle->anchoredPosition_ = Vec2(0);
        handle->RelayoutTree();
    }
}

void Slider::SetFromPointer(Vec2 position) {
    RectTransform* rt = GetRectTransform();
    if (!rt) return;
    ::Rect r = rt->ScreenRect();
    if (!(r.width > 0.0f)) return;
    // The share of the width becomes the share of the range: a slider from x = 100, 200 pixels
    // wide, touched at 150 gives 0.25. Positions beyond either end clamp to that end.
    SetValue(min_ + math::Clamp01((position.x - r.x) / r.width) * (max_ - min_));
}

// ---- ScrollArea ----

float ScrollArea::ScrollRange() const {
    RectTransform* content = content_.Get();
    RectTransform* viewport = GetRectTransform();
    if (!content || !viewport) return 0.0f;
    // Content shorter than the viewport gives 0, which pins SetOffset to 0.
    return std::max(0.0f, content->Size().y - viewport->Size().y);
}

float ScrollArea::Offset() const {
    RectTransform* content = content_.Get();
    return content ? content->AnchoredPosition().y : 0.0f;
}

void ScrollArea::SetOffset(float offset) {
    RectTransform* content = content_.Get();
    if (!content || !std::isfinite(offset)) return;
    Vec2 p = content->AnchoredPosition();
    content->SetAnchoredPosition(Vec2(p.x, math::Clamp(offset, 0.0f, ScrollRange())));
}

void ScrollArea::ScrollBy(float units) { SetOffset(Offset() + units); }

float ScrollArea::VerticalNormalizedPosition() const {
    float range = ScrollRange();
    // Runs from 1 at the top to 0 at the bottom: an offset of 30 in a range of 120 gives 0.75.
    // With nothing to scroll it reports the top.
    return range > 0.0f ? 1.0f - math::Clamp01(Offset() / range) : 1.0f;
}

void ScrollArea::SetVerticalNormalizedPosition(float v) {
    if (!std::isfinite(v)) return;
    SetOffset((1.0f - math::Clamp01(v)) * ScrollRange());
}

// ---- GUI ----

void Gui::Label(const Rect& rect, const std::string& text, const GuiStyle& style) {
    CanvasSystem::Get().QueueLabel(rect, text, style);
}
