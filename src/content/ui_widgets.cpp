/*
 * Builds each control as a small tree of rectangles, images and labels, and fits menus to the room
 * their canvas has. The builders rest on Place for a fixed size and Fill for following the parent,
 * and later children are drawn over earlier ones, so the order of creation is the order of the
 * layers. Small behaviours on the finished objects copy state across every frame: label to shadow,
 * toggle to knob or stroke. The layout half finds the canvas above an element, then either runs a
 * menu's own arrangement for a new room or scales a card to it.
 */
#include "content/ui_widgets.h"

#include "content/sound_cues.h"

#include <algorithm>

#include "platform/input.h"

namespace ui_widgets {

// Both anchors sit on one point, so the size delta is the size itself, and the centred pivot makes
// `position` the middle of the rectangle, measured from that point.
RectTransform* Place(const std::string& name, Transform* parent, Vec2 position, Vec2 size, Vec2 anchor) {
    RectTransform* rect = RectTransform::Create(name, parent);
    rect->SetAnchors(anchor, anchor);
    rect->SetPivot({0.5f, 0.5f});
    rect->SetAnchoredPosition(position);
    rect->SetSizeDelta(size);
    return rect;
}

// The child goes on following its parent's size, so a caller may resize the outer rectangle later,
// as the start menu's layout does with its buttons.
RectTransform* Fill(const std::string& name, Transform* parent) {
    RectTransform* rect = RectTransform::Create(name, parent);
    rect->Stretch();
    return rect;
}

// The image still takes presses when this returns. Callers turn that off for panels that are
// decoration, so these don't catch a touch meant for the control.
Image* AddPanel(RectTransform& rect, Color fill, float cornerRadius, Color outline, float outlineWidth) {
    Image* image = rect.Owner().AddComponent<Image>();
    image->SetShape(ImageShape::RoundedRect);
    image->SetColor(fill);
    image->SetCornerRadius(cornerRadius);
    image->SetOutline(outline, outlineWidth);
    return image;
}

namespace {
// Keeps a shadow's text equal to its label's, so labels that change keep their shadow.
class LabelShadow : public Behaviour {
public:
    explicit LabelShadow(TextLabel* source) : source_(source) {}

protected:
    // Text and shrink-to-fit are carried over every frame; font size, colour and wrapping stay as
    // they were when the label was built.
    void OnFrame() override {
        // Found once: the shadow's own label stays with it.
        if (!own_) own_ = GetComponent<TextLabel>();
        TextLabel* own = own_.Get();
        if (!own || !source_) return;
        if (own->Text() != source_->Text()) own->SetText(source_->Text());
        own->SetShrinksToFit(source_->ShrinksToFit());
    }

private:
    Ref<TextLabel> source_;
    Ref<TextLabel> own_;
};

TextLabel* BoldLabel(RectTransform& rect, const std::string& text, float fontSize, Color color) {
    TextLabel* label = rect.Owner().AddComponent<TextLabel>();
    label->SetText(text);
    label->SetFontSize(fontSize);
    label->SetBold(true);
    label->SetWrapping(false);
    label->SetColor(color);
    return label;
}
}  // namespace

TextLabel* AddLabel(RectTransform& parent, const std::string& name, const std::string& text, float fontSize,
                    Color color, bool shadow) {
    // Made before the label itself, so that it is drawn beneath it.
    RectTransform* under = shadow ? Fill(name + " Shadow", &parent) : nullptr;
    RectTransform* rect = Fill(name, &parent);
    TextLabel* label = BoldLabel(*rect, text, fontSize, color);
    if (under) {
        // A twentieth of the font size: a label of 220 units has its shadow 11 units lower.
        under->SetAnchoredPosition({0, -fontSize * 0.05f});
        BoldLabel(*under, text, fontSize, Color(0, 0, 0, 0.28f));
        under->Owner().AddComponent<LabelShadow>(label);
    }
    return label;
}

// The outer rectangle carries the Button but no picture of its own. Lip and face fill it, so
// moving or resizing that one rectangle takes the whole button along, and presses land on the
// face.
Button* AddButton(const std::string& name, Transform* parent, Vec2 position, Vec2 size, const std::string& caption,
                  const ButtonStyle& style, const Object* owner, std::function<void()> onClick) {
    RectTransform* rect = Place(name, parent, position, size);
    // A darker lip showing under the face makes the button read as something to press.
    RectTransform* lip = Fill(name + " Lip", rect);
    // The lip sticks out 14 units below the given size: a button 210 high reaches 105 units above
    // its centre and 119 below it, which its neighbours must leave free.
    lip->SetAnchoredPosition({0, -14});
    AddPanel(*lip, style.edge, style.cornerRadius, style.edge, 0)->SetRaycastTarget(false);
    RectTransform* faceRect = Fill(name + " Face", rect);
    Image* face = AddPanel(*faceRect, style.face, style.cornerRadius, style.edge, 6);
    Button* button = rect->Owner().AddComponent<Button>();
    button->SetTargetGraphic(face);
    button->OnClick().AddListener(sound_cues::PlayClick);
    button->OnClick().AddListener(owner, std::move(onClick));
    AddLabel(*faceRect, name + " Caption", caption, style.fontSize, style.text);
    return button;
}

Button* AddIconButton(const std::string& name, Transform* parent, Vec2 position, float diameter, ImageShape icon,
                      Color face, Color edge, const Object* owner, std::function<void()> onClick, Vec2 anchor) {
    RectTransform* rect = Place(name, parent, position, {diameter, diameter}, anchor);
    Image* disc = rect->Owner().AddComponent<Image>();
    disc->SetShape(ImageShape::Circle);
    disc->SetColor(face);
    disc->SetOutline(edge, 8);
    Button* button = rect->Owner().AddComponent<Button>();
    button->SetTargetGraphic(disc);
    button->OnClick().AddListener(sound_cues::PlayClick);
    button->OnClick().AddListener(owner, std::move(onClick));

    // Sized from the disc, so the icon keeps its proportion: a diameter of 150 gives an icon of
    // 72.
    RectTransform* glyph = Place(name + " Icon", rect, {0, 0}, {diameter * 0.48f, diameter * 0.48f});
    Image* mark = glyph->Owner().AddComponent<Image>();
    mark->SetShape(icon);
    mark->SetColor(palette::White);
    mark->SetRaycastTarget(false);
    return button;
}

namespace {
// Slides a switch's knob to the side of its state, so on and off read apart at a glance.
class SwitchKnob : public Behaviour {
public:
    SwitchKnob(Toggle* toggle, RectTransform* knob) : toggle_(toggle), knob_(knob) {}

protected:
    void OnFrame() override {
        // The knob is 80 wide on a track of 200, so at 48 its edge is at 88, leaving 12 units to
        // the track's end, the same gap as above and below it (104 less 80, halved).
        if (toggle_ && knob_) knob_->SetAnchoredPosition({toggle_->IsOn() ? 48.0f : -48.0f, 0});
    }

private:
    Ref<Toggle> toggle_;
    Ref<RectTransform> knob_;
};

// Shows a mark while its toggle is off.
class OffMark : public Behaviour {
public:
    OffMark(Toggle* toggle, SceneObject* mark) : toggle_(toggle), mark_(mark) {}

protected:
    void OnFrame() override {
        // Acts when the two states are equal, which means the mark is wrong: shown while on, or
        // hidden while off. The behaviour sits on the toggle's object because a hidden mark would
        // get no frames to show itself again.
        if (toggle_ && mark_ && mark_->ActiveSelf() == toggle_->IsOn()) mark_->SetActive(!toggle_->IsOn());
    }

private:
    Ref<Toggle> toggle_;
    Ref<SceneObject> mark_;
};
}  // namespace

Toggle* AddSwitch(const std::string& name, Transform* parent, Vec2 position, Vec2 anchor) {
    // The switch answers a finger anywhere on a fingertip-high strip around its slimmer track.
    RectTransform* hit = Place(name, parent, position, {220, kLeastControl}, anchor);
    Image* hitImage = hit->Owner().AddComponent<Image>();
    // Fully transparent, but left as a raycast target: this is the area that takes the press,
    // while the pictures on it are passed through.
    hitImage->SetColor(Color(0, 0, 0, 0));
    RectTransform* track = Place(name + " Track", hit, {0, 0}, {200, 104});
    Image* trackImage = AddPanel(*track, Color::Hex(0xc9ccd6), 52, palette::Ink, 6);
    trackImage->SetRaycastTarget(false);
    // The green track covers the grey one and serves as the toggle's checkmark. It is made before
    // the knob, which must stay on top of both.
    RectTransform* on = Fill(name + " On", track);
    Image* onImage = AddPanel(*on, palette::Leaf, 52, palette::LeafDark, 6);
    onImage->SetRaycastTarget(false);
    RectTransform* knob = Place(name + " Knob", track, {48, 0}, {80, 80});
    Image* knobImage = knob->Owner().AddComponent<Image>();
    knobImage->SetShape(ImageShape::Circle);
    knobImage->SetColor(palette::White);
    knobImage->SetRaycastTarget(false);
    Toggle* toggle = hit->Owner().AddComponent<Toggle>();
    toggle->SetTargetGraphic(trackImage);
    toggle->SetCheckmark(onImage);
    toggle->OnValueChanged().AddListener([](bool) { sound_cues::PlayClick(); });
    hit->Owner().AddComponent<SwitchKnob>(toggle, knob);
    return toggle;
}

Toggle* AddIconToggle(const std::string& name, Transform* parent, Vec2 position, float diameter, ImageShape icon,
                      Color face, Color edge, Vec2 anchor) {
    RectTransform* rect = Place(name, parent, position, {diameter, diameter}, anchor);
    // The grey disc is always there and takes the presses; the coloured one made next lies over it
    // as the checkmark, so turning off uncovers the grey.
    Image* off = rect->Owner().AddComponent<Image>();
    off->SetShape(ImageShape::Circle);
    off->SetColor(Color::Hex(0xa4a8b8));
    off->SetOutline(Color::Hex(0x6c6f86), 8);
    RectTransform* onRect = Fill(name + " On", rect);
    Image* on = onRect->Owner().AddComponent<Image>();
    on->SetShape(ImageShape::Circle);
    on->SetColor(face);
    on->SetOutline(edge, 8);
    on->SetRaycastTarget(false);
    Toggle* toggle = rect->Owner().AddComponent<Toggle>();
    toggle->SetTargetGraphic(off);
    toggle->SetCheckmark(on);
    toggle->OnValueChanged().AddListener([](bool) { sound_cues::PlayClick(); });

    RectTransform* glyph = Place(name + " Icon", rect, {0, 0}, {diameter * 0.52f, diameter * 0.52f});
    Image* mark = glyph->Owner().AddComponent<Image>();
    mark->SetShape(icon);
    mark->SetColor(palette::White);
    mark->SetRaycastTarget(false);
    // A stroke across the icon from corner to corner while off.
    RectTransform* slash = Place(name + " Off", rect, {0, 0}, {diameter * 0.8f, diameter * 0.1f});
    // Turned clockwise, the bar runs from top left to bottom right. At a diameter of 150 it is 120
    // long and 15 thick.
    slash->SetLocalEulerAngles({0, 0, -45});
    Image* bar = AddPanel(*slash, palette::Berry, diameter * 0.05f, palette::White, diameter * 0.02f);
    bar->SetRaycastTarget(false);
    rect->Owner().AddComponent<OffMark>(toggle, &slash->Owner());
    return toggle;
}

namespace {
// Starts at the element itself, so a canvas's own transform finds its canvas; null when there is
// none up to the root.
Canvas* CanvasOf(Transform& element) {
    for (Transform* t = &element; t; t = t->Parent()) {
        if (Canvas* canvas = t->Owner().GetComponent<Canvas>()) return canvas;
    }
    return nullptr;
}

// Arranges its menu when its canvas finds the room changed, within the canvas's layout pass:
// before the frame is drawn or a press routed, so nothing moves under a finger a frame late.
class RoomArrangement : public Behaviour {
public:
    // Asks for no frame callbacks: it works when called. Being a component of the holder, it also
    // serves as the listener's owner, which ends the subscription when the holder goes.
    explicit RoomArrangement(std::function<void(Vec2)> arrange) : Behaviour(FrameHooks::None), arrange_(std::move(arrange)) {}
    void Arrange(Vec2 room) {
        if (arrange_) arrange_(room);
    }

protected:
    void OnFrame() final {}
    void OnPhysicsStep() final {}
    void OnGui() final {}

private:
    std::function<void(Vec2)> arrange_;
};

// The smallest side of a control and the smallest text under `root`, canvas units of `root`;
// hidden ones too (a panel is laid out while it waits hidden, an offer shows when an ad is ready).
void SmallestUnder(RectTransform& root, float& control, float& text) {
    // Lowers the two values it is given and never raises them, so the caller seeds them high.
    // Controls that can't be pressed at the moment are left out.
    for (Selectable* s : root.Owner().GetComponentsInChildren<Selectable>(true)) {
        if (RectTransform* rect = s->GetRectTransform(); rect && s->Interactable()) {
            control = std::min({control, rect->Size().x, rect->Size().y});
        }
    }
    for (TextLabel* label : root.Owner().GetComponentsInChildren<TextLabel>(true)) text = std::min(text, label->FontSize());
}
}  // namespace

Vec2 RoomOf(Transform& element) {
    Canvas* canvas = CanvasOf(element);
    // Without a canvas above it, an element is laid out as for an upright screen.
    return canvas ? canvas->Room() : Vec2(1080, 1920);
}

void ArrangeForRoom(RectTransform& holder, std::function<void(Vec2 room)> arrange) {
    RoomArrangement* arrangement = holder.Owner().AddComponent<RoomArrangement>(std::move(arrange));
    if (Canvas* canvas = CanvasOf(holder)) {
        canvas->OnRoomChanged().AddListener(arrangement, [arrangement](Vec2 room) { arrangement->Arrange(room); });
    }
    // The first arrangement happens before this returns, so whatever `arrange` touches must
    // already be built.
    arrangement->Arrange(RoomOf(holder));
}

void FitToRoom(RectTransform& card, Vec2 extent, Vec2 room) {
    constexpr float kMargin = 40;
    // An extent of 1000 by 1800 in a room of 1080 by 1500 gives the least of 1, 1.04 and 0.811, so
    // 0.811. Both sides of `extent` must be above zero.
    float scale = std::min({1.0f, (room.x - kMargin) / extent.x, (room.y - kMargin) / extent.y});
    // Seeds well above the least sizes: a card without controls or text yields a ratio of 0.1
    // there, which hardly holds the scale up.
    float control = kLeastControl * 10, text = kLeastText * 10;
    SmallestUnder(card, control, text);
    Canvas* canvas = CanvasOf(card);
    const float pointsPerUnit = canvas ? canvas->ScaleFactor() / Screen::PixelsPerPoint() : 1.0f;
    // With a smallest control of 170 and text of 46 the ratios are 0.882 and 0.913, and the larger
    // one is the limit. A canvas drawing its units at twice the least points halves it to about
    // 0.457, since everything is then larger to the finger.
    const float least = std::max(kLeastControl / control, kLeastText / text) * Canvas::kLeastPointsPerUnit / pointsPerUnit;
    // The limit wins over the fit: 0.811 is raised to 0.913 on the smallest drawing scale, even if
    // the card then stands out of the room. The inner minimum keeps it from growing past full
    // size.
    scale = std::max(scale, std::min(1.0f, least));
    card.SetLocalScale({scale, scale, 1});
}

}  // namespace ui_widgets
