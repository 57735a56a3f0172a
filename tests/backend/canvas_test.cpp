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

TEST_F(WindowTest, ScrollAreaCutsItsContentToItsRectangle) {
    Image* item = nullptr;
    ScrollArea* area = nullptr;
    Render([&](Scene& scene) {
        AddCamera(scene);
        auto* root = RectTransform::Create("Menu");
        root->Owner().AddComponent<Canvas>();
        auto* view = RectTransform::Create("List", root);
        view->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        view->SetSizeDelta({800, 600});
        area = view->Owner().AddComponent<ScrollArea>();
        auto* content = RectTransform::Create("Content", view);
        content->SetAnchors({0, 1}, {1, 1});
        content->SetPivot({0.5f, 1});
        content->SetSizeDelta({0, 2000});
        area->SetContent(content);
        auto* row = RectTransform::Create("Row", content);
        row->SetAnchors({0, 1}, {1, 1});
        row->SetPivot({0.5f, 1});
        row->SetAnchoredPosition({0, -400});
        row->SetSizeDelta({0, 500});  // from 400 to 900 units down: past the 600-unit viewport
        item = row->Owner().AddComponent<Image>();
        item->SetColor(Color(1, 0.5f, 0));
    });
    const CanvasDrawItem* drawn = ItemOf(*item);
    ASSERT_NE(drawn, nullptr);
    ASSERT_TRUE(drawn->clipped);
    const DrawRect clip = drawn->clip;
    ASSERT_LT(clip.y + clip.height, drawn->rect.y + drawn->rect.height) << "the row reaches past the viewport";
    const FrameImage& image = window_->LastFrame();
    int x = int(clip.x + clip.width * 0.5f);
    EXPECT_TRUE(Near(image.At(x, int(clip.y + clip.height) - 2), Color(1, 0.5f, 0)));
    EXPECT_TRUE(Near(image.At(x, int(clip.y + clip.height) + 2), Color::Black()));

    // Scrolled on by 400 units the row moves up to the viewport's top and shows whole.
    area->ScrollBy(400);
    const FrameImage& scrolled = RenderAgain();
    drawn = ItemOf(*item);
    ASSERT_NE(drawn, nullptr);
    EXPECT_TRUE(Near(scrolled.At(x, int(drawn->rect.y + drawn->rect.height) - 2), Color(1, 0.5f, 0)));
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

namespace {

// Dragging the window's edge: the engine hears the new size and the canvas fits it again, its
// corners on the new corners, in the model and in what the renderer is handed. (Offscreen, the
// drawing surface keeps the size it was made with, so the picture itself is not compared.)
TEST_F(WindowTest, AResizedWindowLaysTheCanvasOutAgain) {
    Image* image = nullptr;
    Render([&](Scene& scene) {
        AddCamera(scene);
        auto* root = RectTransform::Create("Menu");
        root->Owner().AddComponent<Canvas>();
        auto* corner = RectTransform::Create("Corner", root);
        corner->SetAnchors({1, 1}, {1, 1});
        corner->SetPivot({1, 1});
        corner->SetSizeDelta({200, 200});
        image = corner->Owner().AddComponent<Image>();
    });
    window_->Resize(300, 200);
    engine_->RunFrames(2);
    const int w = engine_->ScreenWidth(), h = engine_->ScreenHeight();
    const CanvasDrawItem* item = ItemOf(*image);
    const DrawRect drawn = item ? item->rect : DrawRect{};
    const CanvasDrawList& list = CanvasDrawList::Current();
    const int listWidth = list.screenWidth, listHeight = list.screenHeight;
    window_->Resize(kWidth, kHeight);
    engine_->RunFrames(2);

    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(listWidth, 300);
    EXPECT_EQ(listHeight, 200);
    ASSERT_NE(item, nullptr);
    // 200 units at the new scale, min(300 / 1080, 200 / 1920), in the new top-right corner.
    const float side = 200 * 200.0f / 1920.0f;
    EXPECT_NEAR(drawn.x, 300 - side, 0.01f);
    EXPECT_NEAR(drawn.y, 0.0f, 0.01f);
    EXPECT_NEAR(drawn.width, side, 0.01f);
}

}  // namespace
