// The 2D layer: text leaves ink inside its measured box and nowhere else; shapes cover what
// their rectangles say, with soft edges, inside their clip, and every pixel of a shape drawn in
// pieces is the pixel the edge test gives it.
#include <algorithm>
#include <cmath>
#include <functional>

#include "window_fixture.h"

namespace {

// Calls the painter during the frame's GUI pass, when the 2D layer is open.
class PaintDuringGui : public Behaviour {
public:
    // The function runs at every OnGui call, so a test must not count on it running just once.
    explicit PaintDuringGui(std::function<void()> paint) : paint_(std::move(paint)) {}

protected:
    void OnGui() override { paint_(); }

private:
    std::function<void()> paint_;
};

// The bounds are inclusive pixel positions. They start inside out, so the first inked pixel sets
// all four; while count is 0 they mean nothing.
struct Ink {
    int count = 0;
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
};

// A pixel counts as ink when its channels add up to at least three times the threshold, 0.75 by
// default: pure red with a sum of 1 counts, a grey of 0.2 with 0.6 does not. This relies on a dark
// background.
Ink InkOf(const FrameImage& image, float threshold = 0.25f) {
    Ink ink;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            Color c = image.At(x, y);
            if (c.r + c.g + c.b < threshold * 3) continue;
            ++ink.count;
            ink.minX = std::min(ink.minX, x);
            ink.minY = std::min(ink.minY, y);
            ink.maxX = std::max(ink.maxX, x);
            ink.maxY = std::max(ink.maxY, y);
        }
    }
    return ink;
}

class PainterTest : public WindowTest {
protected:
    // Wraps the painting function in a component of a new scene, so it runs while the 2D layer is
    // open. The result is a reference, not a copy, so read it before painting again.
    const FrameImage& Paint(std::function<void(Painter&)> paint) {
        return Render([paint](Scene& scene) {
            AddCamera(scene);
            SceneObject* o = scene.CreateObject("Painter");
            // The function is captured by value because the component outlives this builder
            // lambda. window_ needs no capture, being a static member.
            o->AddComponent<PaintDuringGui>([paint] { paint(window_->Painter2D()); });
        });
    }
};

struct TextCase {
    const char* text;
    float size;
    bool bold;
};

TEST_F(PainterTest, TextLeavesInkInsideItsMeasuredBoxOnly) {
    const TextCase cases[] = {{"Level 12", 24, false}, {"Level 12", 24, true}, {"999", 40, true},
                              {"Ünïcödé ✓", 18, false}, {"g", 30, false}};
    for (const TextCase& c : cases) {
        // Filled in from inside the painting function, so it holds the measured size only once
        // Paint has returned.
        Vec2 size{0, 0};
        const Vec2 origin{20, 40};
        const FrameImage& image = Paint([&](Painter& p) {
            TextStyle style;
            style.size = c.size;
            style.bold = c.bold;
            size = p.MeasureText(c.text, style);
            p.Text(c.text, origin, style);
        });
        Ink ink = InkOf(image);
        SCOPED_TRACE(c.text);
        // Needed before the bounds are checked: with no ink, the inside-out starting values would
        // pass all four of them.
        ASSERT_GT(ink.count, 10);
        EXPECT_GT(size.x, c.size * 0.5f);
        EXPECT_GE(ink.minX, origin.x - 2);
        EXPECT_LE(ink.maxX, origin.x + size.x + 2);
        EXPECT_GE(ink.minY, origin.y - 1);
        EXPECT_LE(ink.maxY, origin.y + size.y + 1);
    }
}

TEST_F(PainterTest, BoldAndBiggerTextCarryMoreInk) {
    auto inkFor = [&](float size, bool bold) {
        return InkOf(Paint([&](Painter& p) {
                         TextStyle style;
                         style.size = size;
                         style.bold = bold;
                         p.Text("Convoy", {10, 10}, style);
                     }))
            .count;
    };
    int regular = inkFor(24, false);
    // Doubling the size gives about four times the area, so a factor of 3 leaves room for soft
    // edges and rounding.
    EXPECT_GT(inkFor(24, true), regular * 1.15);
    EXPECT_GT(inkFor(48, false), regular * 3);
}

TEST_F(PainterTest, EmptyAndMalformedTextDrawNothingAndDoNotBreakTheFrame) {
    const FrameImage& image = Paint([&](Painter& p) {
        TextStyle style;
        EXPECT_EQ(p.MeasureText("", style).x, 0);
        p.Text("", {10, 10}, style);
        style.size = 0;
        p.Text("zero size", {10, 10}, style);
        style.size = 20;
        style.color = Color::Clear();
        p.Text("invisible", {10, 10}, style);
        // A lone continuation byte and a cut-off sequence are shown as replacement marks, not read past.
        style.color = Color::White();
        // The literal is split because B is a hex digit and would otherwise be read as part of the
        // \x80 escape. E2 82 are the first two bytes of a three-byte UTF-8 sequence.
        std::string broken = "A\x80" "B\xE2\x82";
        EXPECT_GT(p.MeasureText(broken, style).x, 0);
    });
    // The broken text was measured but not drawn, so even its replacement marks leave no ink here.
    EXPECT_EQ(InkOf(image).count, 0);
}

TEST_F(PainterTest, RoundedRectFillsItsRectangleWithSoftCornersAndRespectsTheClip) {
    const PixelRect rect{40, 60, 120, 50};
    const Color fill = Color::Hex(0xffb300);
    const FrameImage& image = Paint([&](Painter& p) {
        p.RoundedRect(rect, 20, fill);
        p.SetClip({0, 200, 100, 100});
        p.RoundedRect({10, 150, 180, 100}, 0, Color::White());  // only its part below y 200, left of x 100
        // The clip stays in force until cleared.
        p.ClearClip();
    });
    EXPECT_TRUE(Near(image.At(100, 85), fill));
    EXPECT_TRUE(Near(image.At(41, 85), fill)) << "straight edge reaches the rectangle's side";
    // The corner's arc is centred on (60, 80) with radius 20, and this pixel lies about 26 away
    // from it.
    EXPECT_TRUE(Near(image.At(41, 61), Color::Black())) << "the corner is rounded off";
    EXPECT_TRUE(Near(image.At(38, 85), Color::Black()));
    // Antialiasing: the edge pixel where the rounding crosses is a blend, not hard.
    bool soft = false;
    // In row 62 the arc crosses near x 50, inside the range searched. The fill has full red on
    // black, so a red between 0.1 and 0.9 means a blended pixel.
    for (int x = 40; x < 60 && !soft; ++x) {
        Color c = image.At(x, 62);
        soft = c.r > 0.1f && c.r < 0.9f;
    }
    EXPECT_TRUE(soft);
    // Clip and rectangle overlap in x 10 to 100 and y 200 to 250. This point is inside; the next
    // is above the clip and the last to the right of it.
    EXPECT_TRUE(Near(image.At(50, 220), Color::White()));
    EXPECT_TRUE(Near(image.At(50, 180), Color::Black()));
    EXPECT_TRUE(Near(image.At(150, 220), Color::Black()));
}

TEST_F(PainterTest, EllipseFillsTheOvalInsideItsRectangle) {
    const PixelRect r{20, 40, 160, 80};
    const FrameImage& image = Paint([&](Painter& p) { p.Ellipse(r, Color::White()); });
    const Vec2 c{100, 80};
    // On the axes it reaches the rectangle's sides; on the diagonal it stops at 1/sqrt(2) of the way.
    EXPECT_TRUE(Near(image.At(22, 80), Color::White()));
    EXPECT_TRUE(Near(image.At(100, 42), Color::White()));
    // With half axes 80 and 40, a point at fraction f along both is inside while 2 * f * f is
    // below 1: 0.66 gives 0.87, 0.76 gives 1.16.
    EXPECT_TRUE(Near(image.At(int(c.x + 80 * 0.66f), int(c.y + 40 * 0.66f)), Color::White()));
    EXPECT_TRUE(Near(image.At(int(c.x + 80 * 0.76f), int(c.y + 40 * 0.76f)), Color::Black()));
    EXPECT_TRUE(Near(image.At(22, 42), Color::Black()));
}

TEST_F(PainterTest, OutlineIsARingAndRotationTurnsClockwise) {
    const FrameImage& image = Paint([&](Painter& p) {
        p.RoundedOutline({20, 20, 80, 80}, 10, 6, Color::White());
        // A tall bar turned 90 degrees lies flat.
        p.SetRotation({100, 200}, 90);
        // Upright, the bar covers x 95 to 105 and y 160 to 240. Turned about its centre it covers
        // x 60 to 140 and y 195 to 205, so (130, 200) is red and (100, 170) is left black.
        p.RoundedRect({95, 160, 10, 80}, 0, Color(1, 0, 0));
        p.SetRotation({0, 0}, 0);
    });
    // Two pixels below the top edge, so within the ring's width of 6.
    EXPECT_TRUE(Near(image.At(60, 22), Color::White()));
    EXPECT_TRUE(Near(image.At(60, 60), Color::Black())) << "a ring is hollow";
    EXPECT_TRUE(Near(image.At(130, 200), Color(1, 0, 0)));
    EXPECT_TRUE(Near(image.At(100, 170), Color::Black()));
}

// A shape as the painter is asked for it, with what each pixel of it should be worked out here
// from the same edge test the pixel programs run.
struct ShapeCase {
    const char* name;
    PixelRect rect;
    float radius;
    float outline;  // 0: the fill alone; otherwise the fill with a ring of this width over it
    bool ellipse;
    float degrees;
    bool clipped;
    PixelRect clip;
};

float RoundBoxDistance(Vec2 p, Vec2 half, float r) {
    const float qx = std::abs(p.x) - half.x + r, qy = std::abs(p.y) - half.y + r;
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

TEST_F(PainterTest, ShapesDrawnInPiecesGiveEveryPixelItsEdgeTest) {
    // See-through colours: a pixel drawn twice or missed where pieces meet shows.
    const Color fill(1.0f, 0.6f, 0.2f, 0.6f), ring(0.2f, 0.4f, 1.0f, 0.7f);
    const ShapeCase cases[] = {
        {"card with a ring", {20.3f, 30.6f, 150, 200}, 24, 5, false, 0, false, {}},
        {"circle", {40, 60, 120, 120}, 60, 0, false, 0, false, {}},
        {"the top edge of a big card with a thick ring", {-310.3f, 20.24f, 820.31f, 1075.52f}, 82.03f, 9.11f, false, 0, false, {}},
        {"square corners", {10, 10, 180, 90}, 0, 2, false, 0, false, {}},
        {"thick ring round a small corner", {30, 40, 140, 100}, 3, 12, false, 0, false, {}},
        {"a thin bar", {20, 100, 160, 3}, 1, 0, false, 0, false, {}},
        {"ellipse with a ring", {15, 50, 170, 110}, 0, 4, true, 0, false, {}},
        {"turned", {40, 80, 120, 90}, 18, 3, false, 25, false, {}},
        {"cut by a scroll area", {20, 20, 160, 250}, 30, 4, false, 0, true, {35.3f, 70.25f, 100, 120}},
        {"turned and cut", {30, 60, 140, 120}, 40, 0, false, -40, true, {0, 90, 200, 80}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameImage& image = Paint([&](Painter& p) {
            if (c.clipped) p.SetClip(c.clip);
            p.SetRotation({c.rect.x + c.rect.width * 0.5f, c.rect.y + c.rect.height * 0.5f}, c.degrees);
            if (c.ellipse) {
                p.Ellipse(c.rect, fill);
                p.EllipseOutline(c.rect, c.outline, ring);
            } else {
                p.RoundedRect(c.rect, c.radius, fill);
                p.RoundedOutline(c.rect, c.radius, c.outline, ring);
            }
            p.SetRotation({0, 0}, 0);
            p.ClearClip();
        });
        const Vec2 half{c.rect.width * 0.5f, c.rect.height * 0.5f};
        const Vec2 centre{c.rect.x + half.x, c.rect.y + half.y};
        const float radius = std::min({c.radius, half.x, half.y});
        const float turn = -c.degrees * math::kDeg2Rad;
        int wrong = 0, covered = 0;
        std::string first;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                Color want = Color::Black();
                // Clip edges fall between pixel centres here, where either side of the rule agrees.
                const bool inside = !c.clipped || (px >= c.clip.x && px < c.clip.Right() && py >= c.clip.y &&
                                                   py < c.clip.Bottom());
                if (inside) {
                    const float dx = px - centre.x, dy = py - centre.y;
                    const Vec2 local{dx * std::cos(turn) - dy * std::sin(turn), dx * std::sin(turn) + dy * std::cos(turn)};
                    const float d = c.ellipse ? (std::hypot(local.x / half.x, local.y / half.y) - 1.0f) * std::min(half.x, half.y)
                                              : RoundBoxDistance(local, half, radius);
                    const float a = std::clamp(0.5f - d, 0.0f, 1.0f) * fill.a;
                    want = {fill.r * a, fill.g * a, fill.b * a, 1};
                    if (c.outline > 0) {
                        const float ringD = std::abs(d + c.outline * 0.5f) - c.outline * 0.5f;
                        const float b = std::clamp(0.5f - ringD, 0.0f, 1.0f) * ring.a;
                        want = {ring.r * b + want.r * (1 - b), ring.g * b + want.g * (1 - b), ring.b * b + want.b * (1 - b), 1};
                    }
                }
                const Color seen = image.At(x, y);
                if (seen.r + seen.g + seen.b > 0) ++covered;
                // Three levels for the rounding to bytes; a pixel drawn twice or left out where
                // pieces meet is off by a quarter of the range.
                if (!Near(seen, want, 3.0f / 255.0f)) {
                    if (!wrong++) first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") " + Describe(seen) +
                                          ", wanted " + Describe(want);
                }
            }
        }
        EXPECT_GT(covered, 100);
        EXPECT_EQ(wrong, 0) << "first at " << first;
    }
}

}  // namespace
