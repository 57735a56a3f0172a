/*
 * Checks what the canvas code hands to a renderer, by reading numbers and strings instead of
 * pixels. The rich text test calls the parser directly; the others build objects on an engine, run
 * frames and look up the results in CanvasDrawList::Current(). Layout is given in canvas units
 * with y up, while the draw list holds screen pixels with y down, and the numbers expected here
 * follow from a scale of 1 at 1080 x 1920 and 0.5 at 540 x 960. A changed label or canvas shows in
 * the list after the next frame, whereas scroll offsets and a label's preferred height can be read
 * at once. The text measure is shared state outside the engine, so tests that replace it put the
 * default back.
 */
#include <gtest/gtest.h>

#include "canvas/canvas_test_support.h"
#include "engine/canvas/text_layout.h"
#include "platform/gui.h"

namespace {

// ---- rich text ----

struct SpanView {
    std::string text;
    bool bold;
    bool colored;
    // Compared only when colored is set; the 0 in uncoloured rows is filler.
    unsigned rgb;
    // The 40 in most rows is the base size passed to ParseRichText, so a different number means a
    // size tag took effect.
    float size;
};

// Packs a colour as 0xRRGGBB and drops alpha. Rounding matters: 0x80 is stored as about 0.50196,
// and a product that lands just under 128 would become 127 if it were cut off instead.
unsigned Rgb(Color c) {
    auto byte = [](float v) { return static_cast<unsigned>(std::lround(v * 255.0f)); };
    return (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

TEST(RichText, TheSupportedTagsStyleTheTextAndOthersStayAsWritten) {
    struct Case {
        const char* text;
        std::vector<SpanView> spans;
        const char* plain;
    };
    // The rows fix how bad markup is treated. Unsupported tags, bad values and unfinished tags
    // stay in the text as typed, a closing tag with no opener vanishes, and an opener that is
    // never closed styles the text to its end. Nested tags add up: the "s" in the fourth row is
    // bold, green and size 10.
    const Case cases[] = {
        {"<b>Level</b> 7", {{"Level", true, false, 0, 40}, {" 7", false, false, 0, 40}}, "Level 7"},
        {"<color=#FF8000>orange</color>!", {{"orange", false, true, 0xFF8000, 40}, {"!", false, false, 0, 40}}, "orange!"},
        {"<size=80>big</size>small", {{"big", false, false, 0, 80}, {"small", false, false, 0, 40}}, "bigsmall"},
        {"<b><color=#00ff00>g<size=10>s</size></color></b>",
         {{"g", true, true, 0x00FF00, 40}, {"s", true, true, 0x00FF00, 10}}, "gs"},
        {"a < b > c", {{"a < b > c", false, false, 0, 40}}, "a < b > c"},
        {"<i>x</i>", {{"<i>x</i>", false, false, 0, 40}}, "<i>x</i>"},
        {"<color=#GG0000>x", {{"<color=#GG0000>x", false, false, 0, 40}}, "<color=#GG0000>x"},
        {"<size=-4>x", {{"<size=-4>x", false, false, 0, 40}}, "<size=-4>x"},
        {"</b>stray<b>open", {{"stray", false, false, 0, 40}, {"open", true, false, 0, 40}}, "strayopen"},
        {"<b", {{"<b", false, false, 0, 40}}, "<b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<TextSpan> spans = ParseRichText(c.text, true, 40, false);
        // Stops the test on a wrong count, since the loop below indexes both lists by the same i.
        ASSERT_EQ(spans.size(), c.spans.size());
        for (size_t i = 0; i < spans.size(); ++i) {
            EXPECT_EQ(spans[i].text, c.spans[i].text);
            EXPECT_EQ(spans[i].bold, c.spans[i].bold);
            EXPECT_EQ(spans[i].hasColor, c.spans[i].colored);
            if (c.spans[i].colored) {
                EXPECT_EQ(Rgb(spans[i].color), c.spans[i].rgb);
            }
            EXPECT_EQ(spans[i].size, c.spans[i].size);
        }
        EXPECT_EQ(PlainTextOf(spans), c.plain);
    }
    // With the second argument false, markup is not parsed and the tags come through as ordinary
    // text.
    EXPECT_EQ(ParseRichText("<b>raw</b>", false, 40, false).front().text, "<b>raw</b>");
}

// ---- layout into lines ----

// With the built-in estimate a character is 0.55 em wide: 27.5 px at 50 px.
struct LabelFixture : ::testing::Test {
    // A member, so it exists before SetUp creates the canvas; MakeCanvas and Element are not
    // handed an engine.
    Engine engine;
    Canvas* canvas = nullptr;
    TextLabel* label = nullptr;
    void SetUp() override {
        engine.SetScreenSize(1080, 1920);
        canvas = MakeCanvas();
        // Anchors and pivot all sit at the parent's top left corner, so position 0, 0 with size
        // 300 x 100 gives a draw rectangle starting at pixel 0, 0.
        RectTransform* rt = Element("Label", &canvas->Owner().GetTransform(), {{0, 1}, {0, 1}, {0, 1}, {0, 0}, {300, 100}});
        label = rt->Owner().AddComponent<TextLabel>();
        label->SetFontSize(50);
        label->SetAlignment(TextAlignment::UpperLeft);
    }
    // Runs one frame so that pending label changes reach the draw list, then finds the label's
    // item by its instance id. Use the returned reference before running another frame.
    const CanvasDrawItem& Draw() {
        engine.RunFrame(1.0 / 60);
        const CanvasDrawItem* item = ItemOf(CanvasDrawList::Current(), *label);
        // An ASSERT cannot be used in a function that returns a value, so a missing item is
        // recorded here and the static empty item below gives the caller something valid to refer
        // to.
        EXPECT_NE(item, nullptr);
        static CanvasDrawItem none;
        return item ? *item : none;
    }
    // Joins the runs, because one line is split into several runs where the style changes.
    static std::string LineText(const DrawTextLine& line) {
        std::string s;
        for (const auto& r : line.runs) s += r.text;
        return s;
    }
};

TEST_F(LabelFixture, WrappingBreaksAtSpacesBeforeTheRightEdge) {
    struct Case {
        const char* text;
        bool wrap;
        std::vector<std::string> lines;
    };
    // At 27.5 px a character "aaaa bbbb" takes 247.5 px and fits in 300, while adding " cccc"
    // makes 385 and wraps. The space at the break belongs to neither line. A word too long for the
    // width, here 21 characters or 577.5 px, is kept whole, and empty text still yields one empty
    // line.
    const Case cases[] = {
        {"aaaa bbbb cccc", true, {"aaaa bbbb", "cccc"}},
        {"aaaa bbbb cccc", false, {"aaaa bbbb cccc"}},
        {"aaaa\nbbbb cccc dddd", true, {"aaaa", "bbbb cccc", "dddd"}},
        {"averyveryverylongword x", true, {"averyveryverylongword", "x"}},
        {"one\n\ntwo", false, {"one", "", "two"}},
        {"", true, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        label->SetText(c.text);
        label->SetWrapping(c.wrap);
        const CanvasDrawItem& item = Draw();
        ASSERT_EQ(item.lines.size(), c.lines.size());
        for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(LineText(item.lines[i]), c.lines[i]);
    }
}

// Three lines of 58.5 px need 175.5 px, more than the rectangle's 100, yet none is dropped: the
// third starts at 117.
TEST_F(LabelFixture, LinesStackFromTheTopAndRunOnBelowTheRectangle) {
    label->SetText("a\nb\nc");
    const CanvasDrawItem& item = Draw();
    ASSERT_EQ(item.lines.size(), 3u);
    EXPECT_EQ(item.rect, (DrawRect{0, 0, 300, 100}));  // top left of the screen, y down
    EXPECT_FLOAT_EQ(item.lines[0].top, 0.0f);
    // Line height and baseline are fixed multiples of the font size: 58.5 px and 46.5 px at size
    // 50.
    EXPECT_FLOAT_EQ(item.lines[0].height, 1.17f * 50);
    EXPECT_FLOAT_EQ(item.lines[0].baseline, 0.93f * 50);
    EXPECT_FLOAT_EQ(item.lines[2].top, 2 * 1.17f * 50);  // past the rectangle's 100 px
}

// Alignment shares out the free space, 300 - 55 = 245 px across and 100 - 58.5 = 41.5 px down:
// none of it for left or upper, half for the middle (122.5 and 20.75), the whole for right or
// lower.
TEST_F(LabelFixture, AlignmentPlacesTheBlockInsideTheRectangle) {
    struct Case {
        TextAlignment alignment;
        float x, top;
    };
    // "ab" is 55 px wide, its line 58.5 px high, in a 300 x 100 rectangle.
    const Case cases[] = {
        {TextAlignment::UpperLeft, 0, 0},
        {TextAlignment::MiddleCenter, 122.5f, 20.75f},
        {TextAlignment::LowerRight, 245, 41.5f},
        {TextAlignment::UpperRight, 245, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TextAlignmentName(c.alignment));
        label->SetText("ab");
        label->SetAlignment(c.alignment);
        const CanvasDrawItem& item = Draw();
        ASSERT_EQ(item.lines.size(), 1u);
        EXPECT_NEAR(item.lines[0].runs[0].x, c.x, 1e-3f);
        EXPECT_NEAR(item.lines[0].top, c.top, 1e-3f);
    }
}

TEST_F(LabelFixture, RunsCarryTheirStyleInPixels) {
    label->SetText("Level <b><color=#FF0000>7</color></b> <size=100>!</size>");
    label->SetColor(Color(0, 0, 1, 0.5f));
    engine.SetScreenSize(540, 960);  // scale 0.5: 50 units are 25 px
    const CanvasDrawItem& item = Draw();
    ASSERT_EQ(item.lines.size(), 1u);
    const auto& runs = item.lines[0].runs;
    // The plain space between the two tagged parts is a run of its own, which is why "!" is at
    // index 3.
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].text, "Level ");
    EXPECT_EQ(runs[0].color, Color(0, 0, 1, 0.5f));
    EXPECT_EQ(runs[0].fontSize, 25.0f);
    EXPECT_EQ(runs[1].text, "7");
    EXPECT_TRUE(runs[1].bold);
    // A colour tag replaces red, green and blue but keeps the label's alpha of 0.5.
    EXPECT_EQ(runs[1].color, Color(1, 0, 0, 0.5f));
    EXPECT_EQ(runs[3].text, "!");
    // Sizes in tags are canvas units like the label's own size, so 100 becomes 50 px at scale 0.5.
    EXPECT_EQ(runs[3].fontSize, 50.0f);
    EXPECT_GT(runs[1].x, runs[0].x);
    EXPECT_FLOAT_EQ(item.lines[0].height, 1.17f * 50);  // the largest run sets the line
}

TEST_F(LabelFixture, ARendererMeasureDecidesTheWrapping) {
    label->SetText("aaaa bbbb cccc");
    // Replaces the built-in width estimate for every label, not just this one.
    SetCanvasTextMeasure([](std::string_view s, float px, bool) { return static_cast<float>(s.size()) * px * 0.3f; });
    EXPECT_EQ(Draw().lines.size(), 1u);  // 14 characters × 15 px fit in 300
    // Null brings the estimate back, and 14 characters at 27.5 px are 385 px again. The text was
    // not touched in between, so changing the measure must itself cause a new layout. Without this
    // reset later tests would wrap by the wrong widths.
    SetCanvasTextMeasure(nullptr);
    EXPECT_EQ(Draw().lines.size(), 2u);
}

// A label that shrinks to fit draws its whole text smaller once its widest line would cross the
// sides, keeping its alignment; one that fits is drawn as set. "ab" is 27.5 px a character.
TEST_F(LabelFixture, AShrinkingLabelKeepsItsWidestLineInside) {
    struct Case {
        const char* text;
        float fontPixels;
    };
    // Twenty characters need 550 px, so the size becomes 50 × 300 / 550 = 27.27 px, at which each
    // character is 15 px wide and the line exactly 300. In the last row the short line "abc"
    // shrinks too, as one factor applies to the whole text.
    const Case cases[] = {
        {"abcdefghij", 50},                     // 275 px: fits the 300
        {"abcdefghijklmnopqrst", 300 / 11.0f},  // 550 px at 50: drawn at 300 / 550 of it
        {"abc\nabcdefghijklmnopqrst", 300 / 11.0f},
    };
    label->SetWrapping(false);
    label->SetShrinksToFit(true);
    label->SetAlignment(TextAlignment::MiddleCenter);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        label->SetText(c.text);
        const CanvasDrawItem& item = Draw();
        ASSERT_FALSE(item.lines.empty());
        for (const DrawTextLine& line : item.lines) {
            ASSERT_FALSE(line.runs.empty());
            EXPECT_NEAR(line.runs.front().fontSize, c.fontPixels, 1e-3f);
            // Both ends are checked because a centred line that is too wide sticks out on the left
            // as well: 550 px would start at -125.
            EXPECT_GE(line.runs.front().x, -1e-3f);
            EXPECT_LE(line.runs.back().x + line.runs.back().width, 300 + 1e-3f);
        }
    }
    label->SetShrinksToFit(false);
    EXPECT_EQ(Draw().lines.back().runs.front().fontSize, 50.0f) << "left as set, it runs past the sides";
}

// The height a scrolled text needs: its lines at the drawn width, in canvas units at any scale.
TEST_F(LabelFixture, PreferredHeightIsTheLaidOutTextsHeight) {
    label->SetWrapping(true);
    label->SetText("aaaa bbbb cccc dddd");  // two words a line in 300 px
    engine.RunFrame(1.0 / 60);
    EXPECT_NEAR(label->PreferredHeight(), 2 * 1.17f * 50, 1e-3f);
    engine.SetScreenSize(540, 960);
    engine.RunFrame(1.0 / 60);
    EXPECT_NEAR(label->PreferredHeight(), 2 * 1.17f * 50, 1e-2f) << "the same in canvas units at half the scale";
    label->SetLineSpacing(1.5f);
    label->SetText("a\n\nb");
    // Asked without a frame after the change, so the height must be worked out on demand. The
    // empty line counts and the spacing applies to each of the three lines: 3 × 58.5 × 1.5 =
    // 263.25.
    EXPECT_NEAR(label->PreferredHeight(), 3 * 1.17f * 50 * 1.5f, 1e-2f);
}

// ---- draw order, visibility, clipping ----

TEST(CanvasDrawOrder, ItemsFollowSortOrderThenTheHierarchy) {
    Engine engine;
    engine.SetScreenSize(1080, 1920);
    Canvas* hud = MakeCanvas("HUD");
    Canvas* menus = MakeCanvas("Menus");
    // Menus is created after HUD but must be drawn first, so the order cannot come from creation
    // alone.
    menus->SetSortOrder(-1);
    auto add = [](Transform* parent, const char* name) {
        RectTransform* rt = RectTransform::Create(name, parent);
        return rt->Owner().AddComponent<Image>();
    };
    Image* a = add(&hud->Owner().GetTransform(), "A");
    // A child is drawn after its parent and before the parent's next sibling, which puts A1
    // between A and B.
    Image* a1 = add(&a->GetTransform(), "A1");
    Image* b = add(&hud->Owner().GetTransform(), "B");
    Image* m = add(&menus->Owner().GetTransform(), "M");
    Image* hidden = add(&hud->Owner().GetTransform(), "Hidden");
    // Two ways to hide an image are covered: an inactive object here and a disabled component
    // below. Neither may leave an item in the list.
    hidden->Owner().SetActive(false);
    Image* off = add(&hud->Owner().GetTransform(), "Off");
    off->SetEnabled(false);
    engine.RunFrame(1.0 / 60);
    std::vector<unsigned long long> order;
    for (const auto& item : CanvasDrawList::Current().items) order.push_back(item.element);
    EXPECT_EQ(order, (std::vector<unsigned long long>{m->InstanceId(), a->InstanceId(), a1->InstanceId(), b->InstanceId()}));
    // Switching off a canvas object takes its children with it: M goes, and A, A1 and B remain.
    menus->Owner().SetActive(false);
    engine.RunFrame(1.0 / 60);
    EXPECT_EQ(CanvasDrawList::Current().items.size(), 3u);
}

TEST(CanvasDrawOrder, ShapesCarryPixelsRadiusOutlineAndRotation) {
    Engine engine;
    engine.SetScreenSize(540, 960);
    Canvas* canvas = MakeCanvas();
    // Hung from the top right corner. At scale 0.5 the 40 unit margins are 20 px and the 140 unit
    // side is 70 px, so the left edge is at 540 - 20 - 70 = 450.
    RectTransform* rt = Element("Pause", &canvas->Owner().GetTransform(), {{1, 1}, {1, 1}, {1, 1}, {-40, -40}, {140, 140}});
    Image* image = rt->Owner().AddComponent<Image>();
    image->SetShape(ImageShape::Pause);
    image->SetCornerRadius(500);
    image->SetOutline(Color::Black(), 8);
    image->SetColor(Color::Hex(0x33AAFF));
    engine.RunFrame(1.0 / 60);
    const CanvasDrawItem* item = ItemOf(CanvasDrawList::Current(), *image);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, DrawItemKind::Shape);
    EXPECT_EQ(item->shape, ImageShape::Pause);
    EXPECT_EQ(item->rect, (DrawRect{450, 20, 70, 70}));  // 960 − 940 from the top
    EXPECT_EQ(item->cornerRadius, 35.0f);                // clamped to half the side
    EXPECT_EQ(item->outlineWidth, 4.0f);
    EXPECT_EQ(item->color, Color::Hex(0x33AAFF));
    rt->SetLocalEulerAngles(Vec3(0, 0, 30));
    engine.RunFrame(1.0 / 60);
    // The absolute value leaves the sign open, so this checks the amount of rotation and not its
    // direction.
    EXPECT_NEAR(std::abs(ItemOf(CanvasDrawList::Current(), *image)->rotationDegrees), 30.0f, 1e-3f);
}

// A scroll area for long text: drags move the content, which is clipped to the viewport.
struct ScrollFixture : ::testing::Test {
    Engine engine;
    ScrollArea* scroll = nullptr;
    RectTransform* content = nullptr;
    Button* button = nullptr;
    Image* line = nullptr;
    int clicks = 0;
    void SetUp() override {
        engine.SetScreenSize(1080, 1920);
        Canvas* canvas = MakeCanvas();
        // The viewport covers x 100 to 900 and y 500 to 1500, measured from the bottom left of the
        // screen.
        RectTransform* view = Element("View", &canvas->Owner().GetTransform(), {{0, 0}, {0, 0}, {0, 0}, {100, 500}, {800, 1000}});
        view->Owner().AddComponent<Image>();
        scroll = view->Owner().AddComponent<ScrollArea>();
        // Anchored across the viewport's top edge, so its width is the viewport's 800 plus 0 and
        // its height is 3000. That leaves 3000 - 1000 = 2000 units to scroll, the figure behind
        // the normalized positions in the tests below.
        content = Element("Content", view, {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 3000}});
        scroll->SetContent(content);
        RectTransform* b = Element("Accept", content, {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -100}, {400, 200}});
        b->Owner().AddComponent<Image>();
        button = b->Owner().AddComponent<Button>();
        button->OnClick().AddListener([this] { ++clicks; });
        // Starts 2500 units below the content's top, well outside the viewport until the content
        // is scrolled.
        RectTransform* far = Element("Far", content, {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -2500}, {400, 100}});
        line = far->Owner().AddComponent<Image>();
    }
};

TEST_F(ScrollFixture, AClickInsideWorksAndADragScrollsInsteadOfClicking) {
    // The button spans x 300..700, y 1300..1500 before scrolling.
    ScriptedPointer pointer(engine, "2 click 500 1400\n"
                                    "6 down 500 1400\n7 move 500 1500\n8 move 500 1700\n9 up\n");
    // Four frames cover the click but end before the drag begins in frame 6, so the two counts can
    // be told apart.
    engine.RunFrames(4);
    EXPECT_EQ(clicks, 1);
    engine.RunFrames(8);
    EXPECT_EQ(clicks, 1);
    // The pointer went from y 1400 to 1700, and the content follows the full 300, with nothing
    // lost before the drag is recognised.
    EXPECT_NEAR(content->AnchoredPosition().y, 300.0f, 1e-3f);
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 1.0f - 300.0f / 2000.0f, 1e-5f);
}

TEST_F(ScrollFixture, ContentIsClippedToTheViewportAndOnlyItsVisiblePartCatchesPresses) {
    engine.RunFrame(1.0 / 60);
    const CanvasDrawItem* far = ItemOf(CanvasDrawList::Current(), *line);
    // An image outside the viewport is still listed; it carries a clip rectangle for the renderer
    // to apply.
    ASSERT_NE(far, nullptr);
    EXPECT_TRUE(far->clipped);
    // The viewport's top is at 1500 from the bottom, which is 1920 - 1500 = 420 from the top.
    EXPECT_EQ(far->clip, (DrawRect{100, 420, 800, 1000}));
    // The area's own image sits on the scrolling object, not inside its content, so it is not
    // clipped.
    EXPECT_FALSE(ItemOf(CanvasDrawList::Current(), *scroll->GetComponent<Image>())->clipped);
    // Scrolled away, the button lies above the viewport: a press there reaches nothing.
    scroll->ScrollBy(500);
    ScriptedPointer pointer(engine, "2 click 500 1600\n");
    engine.RunFrames(4);
    EXPECT_EQ(clicks, 0);
}

TEST_F(ScrollFixture, ScrollingStopsAtBothEnds) {
    struct Case {
        float by, offset, normalized;
    };
    // The steps build on each other: -50 is held at 0, 5000 stops at 2000, and -1000 from there
    // gives 1000, halfway. Normalized position runs from 1 at the top to 0 at the bottom.
    const Case cases[] = {{-50, 0, 1}, {5000, 2000, 0}, {-1000, 1000, 0.5f}};
    for (const Case& c : cases) {
        scroll->ScrollBy(c.by);
        EXPECT_NEAR(content->AnchoredPosition().y, c.offset, 1e-3f);
        EXPECT_NEAR(scroll->VerticalNormalizedPosition(), c.normalized, 1e-5f);
    }
    scroll->SetVerticalNormalizedPosition(1);
    EXPECT_NEAR(content->AnchoredPosition().y, 0, 1e-3f);
    content->SetSizeDelta({0, 500});  // shorter than the viewport: nothing to scroll
    EXPECT_EQ(scroll->ScrollRange(), 0.0f);
    EXPECT_EQ(scroll->VerticalNormalizedPosition(), 1.0f);
}

// The privacy screens' long texts: laid out once while unchanged, and only the lines inside the
// viewport are handed to the renderer.
TEST_F(ScrollFixture, ALongTextIsMeasuredOnceAndCulledToTheViewport) {
    RectTransform* body = Element("Body", content, {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 3000}});
    TextLabel* text = body->Owner().AddComponent<TextLabel>();
    text->SetAlignment(TextAlignment::UpperLeft);
    text->SetFontSize(50);  // lines of 58.5 px
    std::string lines;
    // The last newline adds an empty 51st line; 51 × 58.5 = 2983.5 still fits the 3000 unit body.
    for (int i = 0; i < 50; ++i) lines += "line " + std::to_string(i) + "\n";
    text->SetText(lines);
    int measured = 0;
    // The counter is a local captured by reference, so this function must be removed before the
    // test returns.
    SetCanvasTextMeasure([&](std::string_view s, float px, bool) {
        ++measured;
        return static_cast<float>(s.size()) * px * 0.5f;
    });
    auto visible = [&] {
        std::vector<std::string> shown;
        for (const auto& row : ItemOf(CanvasDrawList::Current(), *text)->lines) {
            shown.push_back(row.runs.empty() ? "" : row.runs[0].text);
        }
        return shown;
    };
    engine.RunFrame(1.0 / 60);
    // The first layout's count is the baseline: neither idle frames nor scrolling may raise it,
    // and only a new text does.
    const int afterFirst = measured;
    std::vector<std::string> top = visible();
    // The viewport is 1000 px high: lines 0 to 17 reach into it (17 × 58.5 < 1000 < 18 × 58.5).
    ASSERT_EQ(top.size(), 18u);
    EXPECT_EQ(top.front(), "line 0");
    engine.RunFrames(5);
    EXPECT_EQ(measured, afterFirst);
    scroll->ScrollBy(600);  // line 10 now straddles the viewport's top edge
    engine.RunFrame(1.0 / 60);
    EXPECT_EQ(measured, afterFirst);
    EXPECT_EQ(visible().front(), "line 10");
    text->SetText("changed");
    engine.RunFrame(1.0 / 60);
    EXPECT_GT(measured, afterFirst);
    SetCanvasTextMeasure(nullptr);
}

// The mouse wheel over the area scrolls it; elsewhere it does nothing.
TEST_F(ScrollFixture, TheWheelScrollsTheAreaUnderThePointer) {
    struct Wheel : InputSource {
        std::vector<InputEvent> queued;
        // Hands each queued event over once; without the clear, a single turn would scroll again
        // on every later frame.
        void Poll(long long, std::vector<InputEvent>& out) override {
            out.insert(out.end(), queued.begin(), queued.end());
            queued.clear();
        }
        void Turn(Vec2 at, float notches) {
            // The wheel event carries no position, so the move has to come first to say which area
            // is under the pointer.
            queued.push_back({InputEvent::Type::PointerMove, at});
            queued.push_back({InputEvent::Type::Wheel, {0, notches}});
        }
    } wheel;
    engine.AddInputSource(&wheel);
    scroll->SetWheelStep(100);
    wheel.Turn({500, 1000}, -3);  // towards the user: further down the text
    engine.RunFrame(1.0 / 60);
    EXPECT_NEAR(content->AnchoredPosition().y, 300.0f, 1e-3f);
    wheel.Turn({500, 1000}, 1);
    engine.RunFrame(1.0 / 60);
    EXPECT_NEAR(content->AnchoredPosition().y, 200.0f, 1e-3f);
    wheel.Turn({1000, 1000}, -5);  // beside the area
    engine.RunFrame(1.0 / 60);
    EXPECT_NEAR(content->AnchoredPosition().y, 200.0f, 1e-3f);
    // The source is a local and goes away before the fixture's engine does, so the engine must let
    // go of it first.
    engine.RemoveInputSource(&wheel);
}

// ---- GUI labels ----

struct GuiWriter : Behaviour {
    std::string text;
    bool inFrame = false;
    void OnFrame() override {
        // Called outside the GUI pass on purpose, to show that such a label never reaches the
        // list.
        if (inFrame) Gui::Label({0, 0, 200, 20}, "dropped");
    }
    void OnGui() override {
        GuiStyle style;
        style.fontSize = 38;
        style.textColor = Color(0, 0, 0.5f, 1);
        Gui::Label({0, 0, 1080, 38}, text, style);
    }
};

TEST(GuiLabels, QueuedInTheGuiPassWithTheirLinesAndDroppedOutsideIt) {
    Engine engine;
    auto* writer = SceneObject::Create("Overlay")->AddComponent<GuiWriter>();
    writer->text = "16.7 ms (60 fps)\nLevel: 3";
    writer->inFrame = true;
    // Two frames, yet one label is expected: labels from an earlier frame must not pile up.
    engine.RunFrames(2);
    const auto& labels = CanvasDrawList::Current().guiLabels;
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].rect, (DrawRect{0, 0, 1080, 38}));
    EXPECT_EQ(labels[0].lines, (std::vector<std::string>{"16.7 ms (60 fps)", "Level: 3"}));
    EXPECT_EQ(labels[0].fontSize, 38.0f);
    EXPECT_FLOAT_EQ(labels[0].lineHeight, 1.17f * 38);
    EXPECT_EQ(labels[0].color, Color(0, 0, 0.5f, 1));
    // The style never sets an alignment, so this pins the default.
    EXPECT_EQ(labels[0].alignment, TextAlignment::UpperLeft);
    writer->text = "16.7 ms (60 fps)\n";
    engine.RunFrame(1.0 / 60);
    // A newline at the end opens one more, empty line, as it does in canvas labels.
    EXPECT_EQ(CanvasDrawList::Current().guiLabels[0].lines, (std::vector<std::string>{"16.7 ms (60 fps)", ""}));
}

}  // namespace
