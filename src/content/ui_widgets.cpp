#include "content/ui_widgets.h"

namespace ui_widgets {

RectTransform* Place(const std::string& name, Transform* parent, Vec2 position, Vec2 size, Vec2 anchor) {
    RectTransform* rect = RectTransform::Create(name, parent);
    rect->SetAnchors(anchor, anchor);
    rect->SetPivot({0.5f, 0.5f});
    rect->SetAnchoredPosition(position);
    rect->SetSizeDelta(size);
    return rect;
}

RectTransform* Fill(const std::string& name, Transform* parent) {
    RectTransform* rect = RectTransform::Create(name, parent);
    rect->Stretch();
    return rect;
}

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
    void OnFrame() override {
        TextLabel* own = GetComponent<TextLabel>();
        if (own && source_ && own->Text() != source_->Text()) own->SetText(source_->Text());
    }

private:
    Ref<TextLabel> source_;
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
    RectTransform* under = shadow ? Fill(name + " Shadow", &parent) : nullptr;
    RectTransform* rect = Fill(name, &parent);
    TextLabel* label = BoldLabel(*rect, text, fontSize, color);
    if (under) {
        under->SetAnchoredPosition({0, -fontSize * 0.05f});
        BoldLabel(*under, text, fontSize, Color(0, 0, 0, 0.28f));
        under->Owner().AddComponent<LabelShadow>(label);
    }
    return label;
}

Button* AddButton(const std::string& name, Transform* parent, Vec2 position, Vec2 size, const std::string& caption,
                  const ButtonStyle& style, const Object* owner, std::function<void()> onClick) {
    RectTransform* rect = Place(name, parent, position, size);
    // A darker lip showing under the face makes the button read as something to press.
    RectTransform* lip = Fill(name + " Lip", rect);
    lip->SetAnchoredPosition({0, -14});
    AddPanel(*lip, style.edge, style.cornerRadius, style.edge, 0)->SetRaycastTarget(false);
    RectTransform* faceRect = Fill(name + " Face", rect);
    Image* face = AddPanel(*faceRect, style.face, style.cornerRadius, style.edge, 6);
    Button* button = rect->Owner().AddComponent<Button>();
    button->SetTargetGraphic(face);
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
    button->OnClick().AddListener(owner, std::move(onClick));

    RectTransform* glyph = Place(name + " Icon", rect, {0, 0}, {diameter * 0.48f, diameter * 0.48f});
    Image* mark = glyph->Owner().AddComponent<Image>();
    mark->SetShape(icon);
    mark->SetColor(palette::White);
    mark->SetRaycastTarget(false);
    return button;
}

}  // namespace ui_widgets
