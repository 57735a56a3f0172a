// Canvas elements are drawn where the canvas model resolved them, in their colours, with the
// press tint while held; GUI labels show their text in their rectangle.
#include "engine/canvas/canvas_draw_list.h"
#include "platform/canvas.h"
#include "platform/gui.h"
#include "window_fixture.h"

namespace {

// Puts the pointer down at one place and keeps it there.
class HoldPointer : public InputSource {
public:
    Vec2 at{0, 0};
    bool sent = false;
    void Poll(long long, std::vector<InputEvent>& out) override {
        if (!sent) out.push_back({InputEvent::Type::PointerDown, at, Key::Unknown});
        sent = true;
    }
};

const CanvasDrawItem* ItemOf(const Object& element) {
    for (const CanvasDrawItem& item : CanvasDrawList::Current().items) {
        if (item.element == element.InstanceId()) return &item;
    }
    return nullptr;
}

int InkIn(const FrameImage& image, const DrawRect& r, Color background) {
    int ink = 0;
    for (int y = int(r.y); y < int(r.y + r.height); ++y) {
        for (int x = int(r.x); x < int(r.x + r.width); ++x) {
            if (!Near(image.At(x, y), background, 0.1f)) ++ink;
        }
    }
    return ink;
}

class CanvasTest : public WindowTest {
protected:
    Image* button = nullptr;
    TextLabel* label = nullptr;
    const Color kButton = Color::Hex(0x2ec4b6);

    const FrameImage& BuildMenu() {
        return Render([this](Scene& scene) {
            AddCamera(scene);
            auto* root = RectTransform::Create("Menu");
            root->Owner().AddComponent<Canvas>();
            auto* play = RectTransform::Create("Play", root);
            play->SetAnchors({0.5f, 0.25f}, {0.5f, 0.25f});
            play->SetSizeDelta({600, 220});
            button = play->Owner().AddComponent<Image>();
            button->SetColor(kButton);
            button->SetCornerRadius(60);
            play->Owner().AddComponent<Button>();
            auto* text = RectTransform::Create("Label", play);
            text->SetAnchors({0, 0}, {1, 1});
            label = text->Owner().AddComponent<TextLabel>();
            label->SetText("<b>PLAY</b>");
            label->SetFontSize(90);
        });
    }
};

TEST_F(CanvasTest, ButtonIsDrawnWhereTheModelPutsItAndDarkensWhilePressed) {
    const FrameImage& image = BuildMenu();
    const CanvasDrawItem* item = ItemOf(*button);
    ASSERT_NE(item, nullptr);
    const DrawRect r = item->rect;
    // The model put the button a quarter up from the bottom: check the renderer followed it.
    EXPECT_NEAR(r.y + r.height * 0.5f, kHeight * 0.75f, 1.0f);
    Color inside = image.At(int(r.x + r.width * 0.12f), int(r.y + r.height * 0.5f));
    EXPECT_TRUE(Near(inside, kButton)) << Describe(inside);
    EXPECT_TRUE(Near(image.At(int(r.x + 1), int(r.y + 1)), Color::Black())) << "rounded corner";
    EXPECT_TRUE(Near(image.At(int(r.x - 3), int(r.y + r.height * 0.5f)), Color::Black()));
    EXPECT_TRUE(Near(image.At(int(r.x + r.width * 0.5f), int(r.y + r.height + 3)), Color::Black()));

    // The label's text leaves ink in the middle of the button, white on its colour.
    const CanvasDrawItem* text = ItemOf(*label);
    ASSERT_NE(text, nullptr);
    ASSERT_FALSE(text->lines.empty());
    EXPECT_GT(InkIn(image, {r.x + r.width * 0.3f, r.y, r.width * 0.4f, r.height}, kButton), 30);

    HoldPointer hold;
    hold.at = {r.x + r.width * 0.12f, kHeight - (r.y + r.height * 0.5f)};
    engine_->AddInputSource(&hold);
    const FrameImage& pressed = RenderAgain();
    engine_->RemoveInputSource(&hold);
    Color held = pressed.At(int(r.x + r.width * 0.12f), int(r.y + r.height * 0.5f));
    EXPECT_NEAR(held.g, kButton.g * 0.78f, 0.03f) << Describe(held);
}

TEST_F(CanvasTest, HiddenElementsLeaveNoPixels) {
    BuildMenu();
    button->Owner().SetActive(false);
    const FrameImage& image = RenderAgain();
    int ink = InkIn(image, {0, 0, float(kWidth), float(kHeight)}, Color::Black());
    EXPECT_EQ(ink, 0);
}

class LabelAtGui : public Behaviour {
public:
    Rect rect;
    std::string text;
    GuiStyle style;

protected:
    void OnGui() override { Gui::Label(rect, text, style); }
};

TEST_F(WindowTest, GuiLabelShowsItsTextInsideItsRectangle) {
    Render([&](Scene& scene) {
        AddCamera(scene);
        auto* label = scene.CreateObject("Fps")->AddComponent<LabelAtGui>();
        label->rect = Rect{20, 30, 160, 60};
        label->text = "FPS 60\nline two";
        label->style.fontSize = 18;
    });
    const FrameImage& image = RenderAgain();
    EXPECT_GT(InkIn(image, {20, 30, 160, 25}, Color::Black()), 20) << "first line at the top";
    EXPECT_GT(InkIn(image, {20, 52, 160, 25}, Color::Black()), 20) << "second line below it";
    EXPECT_EQ(InkIn(image, {0, 100, float(kWidth), 200}, Color::Black()), 0);
    EXPECT_EQ(InkIn(image, {0, 0, 18, 100}, Color::Black()), 0);
}

}  // namespace
