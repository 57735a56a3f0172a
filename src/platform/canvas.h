// The canvas UI: rectangle transforms laid out against a reference resolution, and the elements
// the menus, the HUD and the privacy screens are made of (images, text labels, buttons, toggles,
// sliders, scroll areas). Canvases are drawn over the 3D view; pointer presses reach the topmost
// interactive element while the raw pointer stays readable through Input for the game's steering.
//
//   auto* root = RectTransform::Create("HUD");
//   root->Owner().AddComponent<Canvas>();
//   auto* pause = RectTransform::Create("Pause", root);
//   pause->SetAnchors({1, 1}, {1, 1});                 // top right corner of the screen
//   pause->SetPivot({1, 1});
//   pause->SetAnchoredPosition({-40, -40});
//   pause->SetSizeDelta({140, 140});
//   pause->Owner().AddComponent<Image>()->SetShape(ImageShape::Pause);
//   pause->Owner().AddComponent<Button>()->OnClick().AddListener(hud, [hud] { hud->Pause(); });
//
// Units: canvas units are reference pixels of a 1080 × 1920 portrait screen; the canvas scales
// them to screen pixels. Canvas positions have y up, like the pointer (origin at the bottom left
// of the screen). A rectangle's world position is its pivot in screen pixels (z 0), so objects
// can be placed at an element's world position and parented to it keeping their world placement.
#pragma once

#include <cmath>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/math.h"
#include "platform/scene_object.h"

// Listeners of a UI event. A listener added with an owner is skipped once the owner is removed,
// so a button never calls into a removed behaviour. A listener that throws gives an error line;
// the others still run.
template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;
    int AddListener(Listener listener) { return Add(nullptr, std::move(listener)); }
    int AddListener(const Object* owner, Listener listener) { return Add(owner, std::move(listener)); }
    void RemoveListener(int id);
    void RemoveAllListeners() { listeners_.clear(); }
    int ListenerCount() const { return static_cast<int>(listeners_.size()); }
    void Invoke(Args... args);

private:
    struct Entry {
        int id;
        bool owned;
        Ref<Object> owner;
        Listener listener;
    };
    int Add(const Object* owner, Listener listener);
    std::vector<Entry> listeners_;
    int nextId_ = 1;
};

// A transform with a rectangle: anchors in the parent's rectangle (0..1 each way), a pivot inside
// its own rectangle (0..1), the pivot's offset from the anchors' reference point, and a size delta
// (the size itself when both anchors coincide; the growth beyond the anchored span otherwise).
// Local scale and rotation scale and turn the rectangle about its pivot.
class RectTransform : public Transform {
public:
    RectTransform() : Transform(RectKind{}) {}
    // Creates a scene object carrying a rectangle transform.
    static RectTransform* Create(const std::string& name, Transform* parent = nullptr);
    // The rectangle transform of an object, or none if its transform is a plain one.
    static RectTransform* Of(SceneObject& object);

    // Setters ignore values that are not finite numbers.
    Vec2 AnchorMin() const { return anchorMin_; }
    Vec2 AnchorMax() const { return anchorMax_; }
    void SetAnchorMin(Vec2 v);
    void SetAnchorMax(Vec2 v);
    void SetAnchors(Vec2 min, Vec2 max);
    // Anchors (0,0)-(1,1) and zero size delta and position: the rectangle fills its parent.
    void Stretch();
    Vec2 Pivot() const { return pivot_; }
    void SetPivot(Vec2 v);
    Vec2 AnchoredPosition() const;
    void SetAnchoredPosition(Vec2 v);
    Vec2 SizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vec2 v);
    // Size in its own units: parent size × anchor span + size delta.
    Vec2 Size() const;
    // In its own units, relative to its pivot: (-pivot × size, size).
    Rect LocalRect() const;
    // In screen pixels, origin at the bottom left (like the pointer): the bounds of the rectangle
    // with every scale and rotation above it applied.
    Rect ScreenRect() const;
    // A screen point (pixels, origin bottom left) inside the rectangle, rotation included.
    bool ContainsScreenPoint(Vec2 point) const;
    // The parent's rectangle transform, or none under a plain transform or at the top.
    RectTransform* ParentRect() const;
    // Asks for the rectangle to be laid out again at the canvas's next pass (before input is
    // routed, and before drawing). Setters of size, anchors and pivot lay their rectangles out at
    // once; whatever else feeds layout (a move through the transform, a new parent, becoming
    // active, a screen change) calls this, and only rectangles asked for are laid out.
    void MarkLayoutDirty();

protected:
    void Changed() override;

private:
    friend class CanvasSystem;
    friend class Canvas;
    friend class Slider;
    friend class Transform;
    // Rectangles below that wait for layout and were let go while no canvas drew them ask again.
    static void RequeueWaitingBelow(Transform& top);
    Vec2 AnchorOffset() const;  // where the anchored position is measured from, in parent units
    void ApplyLayout();         // local position from anchored position
    void RelayoutTree();        // this one and every rectangle below, after a size change
    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 anchoredPosition_{0, 0};
    Vec2 sizeDelta_{100, 100};
    // The local position and parent the anchored position was last reconciled with.
    Vec2 syncedLocal_{0, 0};
    const Transform* syncedParent_ = nullptr;
    bool synced_ = false;
    bool applying_ = false;
    bool layoutDirty_ = true;   // a new rectangle has never been laid out
    bool layoutQueued_ = false; // waiting in the canvas system's list
};

// The root of a UI tree. It covers the whole screen and scales canvas units to pixels so that the
// whole reference area fits inside its fit area, whichever side is the limit:
// scale = min(fit width / reference width, fit height / reference height). On any other shape the
// canvas is longer than the reference area one way; elements anchored to an edge stay on it.
// Where that scale would draw a unit smaller than the least points per unit (a phone turned
// sideways, the smallest phones), the canvas keeps the least scale instead, as long as the fit
// area holds the least room at that scale; the reference area then no longer fits whole and the
// menus lay themselves out in the room there is (see Room).
class Canvas : public Behaviour {
public:
    Canvas() : Behaviour(FrameHooks::None) {}
    // The part of the screen the reference area is fitted into.
    enum class FitArea {
        SafeArea,     // clear of banners: menus, forms and the HUD are whole and reachable
        WholeScreen,  // what draws over the screen's edge itself, such as the banners
    };

    Vec2 ReferenceResolution() const { return referenceResolution_; }
    void SetReferenceResolution(Vec2 v);
    FitArea GetFitArea() const { return fitArea_; }
    void SetFitArea(FitArea area) { fitArea_ = area; }
    // Canvases with a higher sort order draw later (on top) and take pointer presses first;
    // equal orders keep the order in which the canvases were created.
    int SortOrder() const { return sortOrder_; }
    void SetSortOrder(int order) { sortOrder_ = order; }
    // Points (Screen::PixelsPerPoint) a canvas unit is drawn at, at least: at 0.3 a control 150
    // units across is a fingertip's 45 points and a 42-unit text reads at 12.6 points.
    static constexpr float kLeastPointsPerUnit = 0.3f;
    // The least room in canvas units every menu is built to lay out in: on a fit area smaller
    // than this at the least scale (a sliver of a window) the reference area fits whole instead.
    static constexpr Vec2 kLeastRoom{1000, 860};
    float LeastPointsPerUnit() const { return leastPointsPerUnit_; }
    // 0 lets the reference area fit whatever it costs the sizes; negative or not a number: ignored.
    void SetLeastPointsPerUnit(float points);
    // Screen pixels per canvas unit at the current screen size and safe area.
    float ScaleFactor() const;
    // The fit area in canvas units: the reference area's size one way and more the other, or,
    // at the least scale, less than the reference area but at least the least room.
    Vec2 Room() const;
    // Told the new room whenever a fit finds it changed (a resize, a turn, a banner's strip kept),
    // before anything is drawn or pressed in it: where menus lay themselves out again.
    UiEvent<Vec2>& OnRoomChanged() { return onRoomChanged_; }
    // The canvas's own rectangle: the whole screen, in canvas units.
    RectTransform& GetRectTransform() const;
    // A child rectangle kept on the screen's safe area (made on first use): the parent for what a
    // player must see whole, while backdrops under the canvas itself still fill the screen. It
    // draws over the canvas's children made before it and under those made after.
    RectTransform& SafeArea();
    // Fits the rectangle to the screen now (the engine does it every frame before input and drawing).
    void Fit();

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnFrame() final {}
    void OnPhysicsStep() final {}
    void OnGui() final {}

private:
    Rect FitRect() const;
    Vec2 referenceResolution_{1080, 1920};
    float leastPointsPerUnit_ = kLeastPointsPerUnit;
    FitArea fitArea_ = FitArea::SafeArea;
    int sortOrder_ = 0;
    Ref<RectTransform> safeArea_;
    Vec2 fittedRoom_{-1, -1};
    UiEvent<Vec2> onRoomChanged_;
};

// Something drawn on a canvas. Whether it catches the pointer is its raycast target flag: a
// catching element that is not part of an interactive one swallows presses meant for those beneath.
class Graphic : public Behaviour {
public:
    Graphic() : Behaviour(FrameHooks::None) {}
    Color GetColor() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    bool RaycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool v) { raycastTarget_ = v; }
    RectTransform* GetRectTransform() const { return RectTransform::Of(Owner()); }

protected:
    void OnFrame() final {}
    void OnPhysicsStep() final {}
    void OnGui() final {}
    Color color_ = Color::White();
    bool raycastTarget_ = true;
};

enum class ImageShape {
    RoundedRect,  // the rectangle with rounded corners (radius 0: sharp)
    Circle,       // the ellipse inscribed in the rectangle
    Arrow,        // an arrow pointing right, filling the rectangle; rotate the element for others
    Hand,         // a pointing hand, fingertip at the top centre (the tutorial hand)
    Diamond,      // a cut gem, flat top and pointed bottom (the currency icon)
    Pause,        // two upright bars
    Restart,      // a circular arrow turning clockwise
    Sound,        // a loudspeaker with two sound waves
    Vibration,    // a phone with shake marks either side
    Count
};
const char* ImageShapeName(ImageShape shape);

class Image : public Graphic {
public:
    ImageShape Shape() const { return shape_; }
    void SetShape(ImageShape s) { shape_ = s; }
    // Canvas units; clamped when drawn to half the shorter side.
    float CornerRadius() const { return cornerRadius_; }
    void SetCornerRadius(float r) { cornerRadius_ = std::max(0.0f, r); }
    // An outline drawn inside the shape's edge; width 0 draws none.
    Color OutlineColor() const { return outlineColor_; }
    float OutlineWidth() const { return outlineWidth_; }
    void SetOutline(Color c, float width) { outlineColor_ = c; outlineWidth_ = std::max(0.0f, width); }

private:
    ImageShape shape_ = ImageShape::RoundedRect;
    float cornerRadius_ = 0;
    Color outlineColor_ = Color::Black();
    float outlineWidth_ = 0;
};

enum class TextAlignment {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
    Count
};
const char* TextAlignmentName(TextAlignment alignment);

// A text with a small rich-text subset: <b>…</b>, <color=#RRGGBB>…</color> (or #RRGGBBAA) and
// <size=N>…</size> (N in canvas units). Anything else between angle brackets is shown as written.
// Lines break at "\n" and, with wrapping, at spaces before the right edge; lines that do not fit
// the height run on below it. A label that shrinks to fit draws its whole text smaller when its
// widest line would cross the rectangle's sides (a level number that grows a digit).
class TextLabel : public Graphic {
public:
    TextLabel() { raycastTarget_ = false; }
    const std::string& Text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    // Canvas units.
    float FontSize() const { return fontSize_; }
    void SetFontSize(float size) { fontSize_ = std::max(1.0f, size); }
    TextAlignment Alignment() const { return alignment_; }
    void SetAlignment(TextAlignment a) { alignment_ = a; }
    bool Bold() const { return bold_; }
    void SetBold(bool bold) { bold_ = bold; }
    bool Wrapping() const { return wrapping_; }
    void SetWrapping(bool wrap) { wrapping_ = wrap; }
    bool RichText() const { return richText_; }
    void SetRichText(bool rich) { richText_ = rich; }
    // Multiplies the line height (1.17 × the largest size on the line).
    float LineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float s) { lineSpacing_ = std::max(0.1f, s); }
    bool ShrinksToFit() const { return shrinkToFit_; }
    void SetShrinksToFit(bool shrink) { shrinkToFit_ = shrink; }
    // The text with the tags taken out.
    std::string PlainText() const;
    // Canvas units the text takes from the top of its first line to the bottom of its last, laid
    // out at the rectangle's current width: what a scrolled text sizes its content by.
    float PreferredHeight() const;

private:
    std::string text_;
    float fontSize_ = 48;
    TextAlignment alignment_ = TextAlignment::MiddleCenter;
    bool bold_ = false;
    bool wrapping_ = true;
    bool richText_ = true;
    bool shrinkToFit_ = false;
    float lineSpacing_ = 1.0f;
};

// Base of the interactive elements: an interactable flag and press visuals. The target graphic
// (the element's own Image unless set) is tinted while pressed or not interactable.
class Selectable : public Behaviour {
public:
    Selectable() : Behaviour(FrameHooks::None) {}
    bool Interactable() const { return interactable_; }
    void SetInteractable(bool v);
    // The pointer went down on this element and is still held.
    bool IsPressed() const { return pressed_; }
    Graphic* TargetGraphic() const;
    void SetTargetGraphic(Graphic* graphic) { targetGraphic_ = graphic; }
    Color NormalTint() const { return normalTint_; }
    Color PressedTint() const { return pressedTint_; }
    Color DisabledTint() const { return disabledTint_; }
    void SetTints(Color normal, Color pressed, Color disabled) {
        normalTint_ = normal;
        pressedTint_ = pressed;
        disabledTint_ = disabled;
    }
    // What the target graphic's colour is multiplied by now.
    Color CurrentTint() const;
    // While pressed the element and everything on it are drawn this much smaller (1: not at all).
    float PressedScale() const { return pressedScale_; }
    void SetPressedScale(float k) { pressedScale_ = math::Clamp(k, 0.5f, 1.5f); }
    // Whether Tab and the arrow keys stop at it (buttons and switches only). Off for controls
    // that have keys of their own, such as the HUD's pause button, so the arrows stay the car's
    // while a level is played.
    bool ReachableByKeys() const { return reachableByKeys_; }
    void SetReachableByKeys(bool v) { reachableByKeys_ = v; }
    RectTransform* GetRectTransform() const { return RectTransform::Of(Owner()); }

protected:
    friend class CanvasSystem;
    void OnCreate() override;
    void OnFrame() final {}
    void OnPhysicsStep() final {}
    void OnGui() final {}
    // Pointer positions are screen pixels, origin bottom left.
    virtual void PointerDown(Vec2 /*position*/) {}
    virtual void PointerDrag(Vec2 /*position*/) {}
    // A press and release both inside this element.
    virtual void Click() {}

private:
    bool interactable_ = true;
    bool pressed_ = false;
    Ref<Graphic> targetGraphic_;
    Color normalTint_{1, 1, 1, 1};
    Color pressedTint_{0.78f, 0.78f, 0.78f, 1};
    Color disabledTint_{0.78f, 0.78f, 0.78f, 0.5f};
    float pressedScale_ = 0.94f;
    bool reachableByKeys_ = true;
};

class Button : public Selectable {
public:
    UiEvent<>& OnClick() { return onClick_; }
    // What a click does: the listeners in the order they were added (interactable or not).
    void Press() { onClick_.Invoke(); }

protected:
    void Click() override { onClick_.Invoke(); }

private:
    UiEvent<> onClick_;
};

// An on/off switch. A click flips it; the value-changed event fires only when the state changes.
// The checkmark graphic is drawn only while on.
class Toggle : public Selectable {
public:
    bool IsOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on) { isOn_ = on; }
    UiEvent<bool>& OnValueChanged() { return onValueChanged_; }
    Graphic* Checkmark() const { return checkmark_.Get(); }
    void SetCheckmark(Graphic* graphic) { checkmark_ = graphic; }

protected:
    void Click() override { SetIsOn(!isOn_); }

private:
    bool isOn_ = true;
    Ref<Graphic> checkmark_;
    UiEvent<bool> onValueChanged_;
};

// A value between min and max shown by a fill rectangle that grows from the left. Interactable
// sliders follow presses and drags; a progress bar sets interactable false.
class Slider : public Selectable {
public:
    float Value() const { return value_; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float MinValue() const { return min_; }
    float MaxValue() const { return max_; }
    void SetRange(float min, float max);
    // (value - min) / (max - min), 0 when the range is empty.
    float NormalizedValue() const;
    RectTransform* FillRect() const { return fill_.Get(); }
    void SetFillRect(RectTransform* fill);
    // Optional knob placed at the value along the slider.
    RectTransform* HandleRect() const { return handle_.Get(); }
    void SetHandleRect(RectTransform* handle);
    UiEvent<float>& OnValueChanged() { return onValueChanged_; }

protected:
    void PointerDown(Vec2 position) override { SetFromPointer(position); }
    void PointerDrag(Vec2 position) override { SetFromPointer(position); }

private:
    void SetFromPointer(Vec2 position);
    void UpdateVisuals();
    float value_ = 0;
    float min_ = 0;
    float max_ = 1;
    Ref<RectTransform> fill_;
    Ref<RectTransform> handle_;
    UiEvent<float> onValueChanged_;
};

// A vertical scroll view: the content rectangle (a child) moves up and down inside this element's
// rectangle, which clips it. A drag that starts inside scrolls it (and cancels the click of a
// button it started on); ScrollBy and the normalized position move it from code.
class ScrollArea : public Behaviour {
public:
    ScrollArea() : Behaviour(FrameHooks::None) {}
    RectTransform* Content() const { return content_.Get(); }
    void SetContent(RectTransform* content) { content_ = content; }
    RectTransform* GetRectTransform() const { return RectTransform::Of(Owner()); }
    // Canvas units the content can move: content height − viewport height, at least 0.
    float ScrollRange() const;
    // 1 at the top, 0 at the bottom.
    float VerticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float v);
    // Positive moves the content up (shows what lies further down), canvas units.
    void ScrollBy(float units);
    // Canvas units per wheel notch.
    float WheelStep() const { return wheelStep_; }
    void SetWheelStep(float step) { wheelStep_ = step; }

protected:
    void OnFrame() final {}
    void OnPhysicsStep() final {}
    void OnGui() final {}

private:
    friend class CanvasSystem;
    float Offset() const;
    void SetOffset(float offset);
    Ref<RectTransform> content_;
    float wheelStep_ = 120;
};

// ---- template definitions ----

template <class... Args>
int UiEvent<Args...>::Add(const Object* owner, Listener listener) {
    int id = nextId_++;
    listeners_.push_back({id, owner != nullptr, Ref<Object>(const_cast<Object*>(owner)), std::move(listener)});
    return id;
}

template <class... Args>
void UiEvent<Args...>::RemoveListener(int id) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
        if (it->id == id) {
            listeners_.erase(it);
            return;
        }
    }
}

void ReportUiListenerFailure(const char* what);

template <class... Args>
void UiEvent<Args...>::Invoke(Args... args) {
    // A listener may add or remove listeners: run the ones present now.
    std::vector<Entry> now = listeners_;
    for (Entry& e : now) {
        if (e.owned && !e.owner) continue;
        if (!e.listener) continue;
        try {
            e.listener(args...);
        } catch (const std::exception& ex) {
            ReportUiListenerFailure(ex.what());
        } catch (...) {
            ReportUiListenerFailure("unknown exception");
        }
    }
}
