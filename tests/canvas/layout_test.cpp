#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "canvas/canvas_test_support.h"
#include "platform/input.h"
#include "platform/tween.h"

namespace {

// Compares the four numbers separately and without stopping, so a failure shows each one that is
// off, labelled with what. The tolerance of a thousandth of a pixel absorbs rounding from the
// scale.
void ExpectRect(const Rect& actual, const Rect& expected, const char* what) {
    const float tolerance = 1e-3f;
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.width, expected.width, tolerance) << what;
    EXPECT_NEAR(actual.height, expected.height, tolerance) << what;
}

// The whole 1080 x 1920 reference area fits, whichever side of the screen is the limit.
TEST(CanvasScale, FitsTheReferenceAreaWhicheverSideIsTheLimit) {
    struct Case {
        int width, height;
        // The smaller of width / 1080 and height / 1920. For 1280 x 720 these are 1.185 and 0.375,
        // so the height decides.
        float expected;
    };
    const Case cases[] = {
        {1080, 1920, 1.0f},  {540, 960, 0.5f},      {1080, 2340, 1.0f},   // taller than 9:16: the width
        {1280, 720, 0.375f}, {2400, 1080, 0.5625f}, {1024, 768, 0.4f},    // wide: the height
        {1080, 1080, 0.5625f},
        {0, 0, 1.0f},  // a window minimised to nothing keeps a usable scale
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Engine engine;
        engine.SetScreenSize(c.width, c.height);
        Canvas* canvas = MakeCanvas();
        // Read before any frame: a new canvas already knows its scale.
        EXPECT_NEAR(canvas->ScaleFactor(), c.expected, 1e-5f);
        engine.RunFrame(1.0 / 60);
        const Vec2 size = canvas->GetRectTransform().Size();
        // The canvas measures screen size / scale in units, such as 3413 x 1920 for 1280 x 720, so
        // it covers the reference area with room to spare on one side. A screen of size 0 has no
        // area to cover.
        if (c.width > 0) {
            EXPECT_GE(size.x, 1080.0f - 1e-2f);
            EXPECT_GE(size.y, 1920.0f - 1e-2f);
        }
    }
}

// Where fitting the reference area would draw a unit under 0.3 points, the canvas keeps 0.3
// points a unit, in pixels at the screen's density, unless the screen then holds less than the
// least room (a sliver of a window): there the reference area fits whole after all.
TEST(CanvasScale, KeepsTheLeastPointsPerUnitWhereTheScreenHoldsTheLeastRoom) {
    struct Case {
        int width, height;
        float pixelsPerPoint;
        float expected;
    };
    const Case cases[] = {
        {915, 412, 1, 0.3f},           // a phone turned sideways: 412 / 1920 would be 0.21
        {2402, 1082, 2.625f, 0.7875f},  // the same at its density: 0.3 points are 0.79 pixels
        {320, 568, 1, 0.3f},           // the smallest phone: 320 / 1080 would be 0.296
        {1170, 2532, 3, 1.0833f},      // a dense tall phone: the fit's 1.08 pixels are above 0.9
        {1280, 720, 1, 0.375f},        // a desktop window: the fit is above the least
        {300, 200, 1, 200.0f / 1920},  // 0.3 would leave 667 units of height: the fit stays
        {8192, 64, 1, 64.0f / 1920},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.pixelsPerPoint));
        Engine engine;
        engine.SetScreenSize(c.width, c.height);
        engine.SetPixelsPerPoint(c.pixelsPerPoint);
        Canvas* canvas = MakeCanvas();
        EXPECT_NEAR(canvas->ScaleFactor(), c.expected, 1e-4f);
        EXPECT_NEAR(canvas->Room().x, c.width / canvas->ScaleFactor(), 0.01f);
        EXPECT_NEAR(canvas->Room().y, c.height / canvas->ScaleFactor(), 0.01f);
    }
}

// A canvas tells of its room once for each change, within the layout pass: a resize, a turn, a
// banner's strip; a frame with nothing changed tells nothing.
TEST(CanvasScale, TellsOfANewRoomOnceForEachChange) {
    Engine engine;
    engine.SetScreenSize(540, 960);
    Canvas* canvas = MakeCanvas();
    std::vector<Vec2> told;
    canvas->OnRoomChanged().AddListener([&](Vec2 room) { told.push_back(room); });
    engine.RunFrames(2);
    EXPECT_TRUE(told.empty()) << "the room it was made with did not change";
    engine.SetScreenSize(915, 412);
    engine.RunFrames(3);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NEAR(told[0].x, 915 / 0.3f, 0.05f);
    EXPECT_NEAR(told[0].y, 412 / 0.3f, 0.05f);
    engine.SetScreenInsets({0, 0, 0, 60});
    engine.RunFrames(2);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NEAR(told[1].y, (412 - 60) / 0.3f, 0.05f);
}

// A 1080 x 170 banner over the bottom edge on a canvas of its own that fits the whole screen,
// keeping its strip clear as the ad overlay's banners do.
RectTransform* BottomBanner(Canvas** canvas = nullptr) {
    Canvas* overlay = MakeCanvas("Overlay");
    if (canvas) *canvas = overlay;
    overlay->SetFitArea(Canvas::FitArea::WholeScreen);
    RectTransform* banner =
        Element("Banner", &overlay->Owner().GetTransform(), {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 0}, {1080, 170}});
    CanvasSystem::Get().ReserveScreenEdge(*banner);
    return banner;
}

// A banner drawn over the bottom edge: the game's canvases fit above it, backdrops still fill the
// screen, and the whole screen comes back when it goes.
TEST(CanvasSafeArea, ABannerOverTheBottomEdgeKeepsTheSafeAreaAboveIt) {
    Engine engine;
    engine.SetScreenSize(540, 960);
    Canvas* overlay = nullptr;
    RectTransform* banner = BottomBanner(&overlay);
    Canvas* game = MakeCanvas("Game");
    RectTransform* backdrop = RectTransform::Create("Backdrop", &game->GetRectTransform());
    backdrop->Stretch();
    RectTransform* button =
        Element("Button", &game->SafeArea(), {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 0}, {600, 200}});
    engine.RunFrame(1.0 / 60);

    ExpectRect(Screen::SafeArea(), {0, 85, 540, 875}, "safe area above the 85-pixel banner");
    const float scale = 875.0f / 1920.0f;
    EXPECT_NEAR(game->ScaleFactor(), scale, 1e-5f) << "the reference area fits the safe area";
    EXPECT_NEAR(overlay->ScaleFactor(), 0.5f, 1e-5f) << "the banner's own canvas fits the whole screen";
    ExpectRect(backdrop->ScreenRect(), {0, 0, 540, 960}, "backdrop");
    ExpectRect(button->ScreenRect(), {270 - 300 * scale, 85, 600 * scale, 200 * scale}, "button on the banner's top");

    banner->Owner().SetActive(false);
    engine.RunFrame(1.0 / 60);
    ExpectRect(Screen::SafeArea(), {0, 0, 540, 960}, "no banner");
    ExpectRect(button->ScreenRect(), {120, 0, 300, 100}, "button at the bottom");

    // A top banner on a landscape screen: the strip comes off the top instead.
    banner->Owner().SetActive(true);
    banner->SetAnchors({0.5f, 1}, {0.5f, 1});
    banner->SetPivot({0.5f, 1});
    engine.SetScreenSize(1280, 720);
    engine.RunFrame(1.0 / 60);
    ExpectRect(Screen::SafeArea(), {0, 0, 1280, 720 - 170 * 0.375f}, "below a top banner");
    EXPECT_NEAR(game->ScaleFactor(), (720 - 170 * 0.375f) / 1920.0f, 1e-5f);
}

// A notch, rounded corners and a home bar: each side comes off the safe area, a banner over the
// bottom edge takes the larger strip of the two, and values that are not sizes count as none.
TEST(CanvasSafeArea, TheDeviceEdgesComeOffEachSideAndABannerTakesTheLargerStrip) {
    Engine engine;
    engine.SetScreenSize(540, 960);
    RectTransform* banner = BottomBanner();
    banner->Owner().SetActive(false);
    Canvas* game = MakeCanvas("Game");
    RectTransform* corner = Element("Corner", &game->SafeArea(), {{0, 1}, {0, 1}, {0, 1}, {0, 0}, {100, 100}});

    engine.SetScreenInsets({30, 47, 20, 34});
    engine.RunFrame(1.0 / 60);
    ExpectRect(Screen::SafeArea(), {30, 34, 490, 879}, "inside the four insets");
    const float scale = 490.0f / 1080.0f;
    ExpectRect(corner->ScreenRect(), {30, 913 - 100 * scale, 100 * scale, 100 * scale}, "top-left corner under the notch");

    banner->Owner().SetActive(true);
    engine.RunFrame(1.0 / 60);
    ExpectRect(Screen::SafeArea(), {30, 85, 490, 828}, "the 85-pixel banner covers the 34-pixel home bar");

    engine.SetScreenInsets({NAN, -5, INFINITY, 0});
    banner->Owner().SetActive(false);
    engine.RunFrame(1.0 / 60);
    ExpectRect(Screen::SafeArea(), {0, 0, 540, 960}, "no insets");
}

// Anchors and pivots of a HUD-like layout, on a phone screen and on a square one.
TEST(RectTransformLayout, AnchorsAndPivotsGiveTheScreenRectangles) {
    struct Screen {
        int width, height;
        // Expected pixels for the four elements created in the loop. Corner, for example: at scale
        // 0.5 its right edge is 20 px inside the screen and it is 70 px wide, so x is 540 - 20 -
        // 70 = 450.
        Rect corner, panel, bar, strip;
    };
    const Screen screens[] = {
        // scale 0.5: the canvas is 1080 x 1920 units
        {540, 960, {450, 870, 70, 70}, {25, 50, 490, 860}, {70, 50, 400, 30}, {450, 870, 70, 10}},
        // scale 0.5625: the canvas is 1920 x 1920 units, corners follow the screen's corners
        {1080, 1080, {978.75f, 978.75f, 78.75f, 78.75f}, {28.125f, 56.25f, 1023.75f, 967.5f}, {315, 56.25f, 450, 33.75f},
         {978.75f, 978.75f, 78.75f, 11.25f}},
    };
    for (const Screen& s : screens) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        Engine engine;
        engine.SetScreenSize(s.width, s.height);
        Canvas* canvas = MakeCanvas();
        Transform* root = &canvas->Owner().GetTransform();
        RectTransform* corner = Element("Corner", root, {{1, 1}, {1, 1}, {1, 1}, {-40, -40}, {140, 140}});
        // With anchors on opposite corners the size is added to the parent's, so -100 and -200
        // leave a margin of 50 units at the sides and 100 at the top and bottom.
        RectTransform* panel = Element("Panel", root, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -200}});
        RectTransform* bar = Element("Bar", root, {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 100}, {800, 60}});
        // A child of the corner element: it takes that element's width along its bottom edge and
        // is 20 units high.
        RectTransform* strip = Element("Strip", corner, {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 20}});
        engine.RunFrame(1.0 / 60);
        ExpectRect(corner->ScreenRect(), s.corner, "corner");
        ExpectRect(panel->ScreenRect(), s.panel, "panel");
        ExpectRect(bar->ScreenRect(), s.bar, "bar");
        ExpectRect(strip->ScreenRect(), s.strip, "strip");
    }
}

// A corner element follows the screen's corner through a resize, also when it was hidden meanwhile.
TEST(RectTransformLayout, AResizedScreenMovesAnchoredElementsWithItsCorners) {
    for (bool hiddenDuringResize : {false, true}) {
        SCOPED_TRACE(hiddenDuringResize ? "hidden during the resize" : "shown");
        Engine engine;
        engine.SetScreenSize(540, 960);
        Canvas* canvas = MakeCanvas();
        RectTransform* corner =
            Element("Corner", &canvas->Owner().GetTransform(), {{1, 1}, {1, 1}, {1, 1}, {-40, -40}, {140, 140}});
        engine.RunFrame(1.0 / 60);
        corner->Owner().SetActive(!hiddenDuringResize);
        engine.SetScreenSize(1080, 1080);
        engine.RunFrame(1.0 / 60);
        corner->Owner().SetActive(true);
        engine.RunFrame(1.0 / 60);
        ExpectRect(corner->ScreenRect(), {978.75f, 978.75f, 78.75f, 78.75f}, "after the resize");
        EXPECT_EQ(corner->AnchoredPosition(), Vec2(-40, -40));
    }
}

TEST(RectTransformLayout, ScaleAndRotationAreAboutThePivot) {
    Engine engine;
    engine.SetScreenSize(1080, 1920);
    Canvas* canvas = MakeCanvas();
    RectTransform* box = Element("Box", &canvas->Owner().GetTransform(), {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 100}});
    box->SetLocalScale(Vec3(2, 2, 1));
    // The pivot corner stays at 100, 100 while the size doubles from 200 x 100. No frame is run,
    // so the rectangle follows the setter at once.
    ExpectRect(box->ScreenRect(), {100, 100, 400, 200}, "scaled about the bottom-left pivot");
    box->SetLocalEulerAngles(Vec3(0, 0, 90));
    // After the quarter turn the 400 px side points up and the 200 px side points left, so the box
    // covers x -100 to 100 and y 100 to 500.
    EXPECT_TRUE(box->ContainsScreenPoint({50, 150}));   // turned a quarter to the left of the pivot
    EXPECT_FALSE(box->ContainsScreenPoint({150, 150}));
    box->SetLocalScale(Vec3(0, 1, 1));
    // The point is the pivot itself, which lies on the squashed box. A scale of 0 has no inverse,
    // so the test must answer false without trying to map the point back.
    EXPECT_FALSE(box->ContainsScreenPoint({100, 100}));  // squashed to nothing covers nothing
}

TEST(RectTransformLayout, WorldPositionIsThePivotInScreenPixels) {
    Engine engine;
    engine.SetScreenSize(540, 960);
    Canvas* canvas = MakeCanvas();
    RectTransform* bar = Element("Bar", &canvas->Owner().GetTransform(), {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 100}, {800, 60}});
    // The pivot is the middle of the bar's bottom edge: half of 540 px across and 100 units, or 50
    // px, up.
    EXPECT_NEAR(glm::length(bar->Position() - Vec3(270, 50, 0)), 0.0f, 1e-3f);
    // Writing the world position moves the anchored position with it.
    bar->SetPosition(Vec3(300, 60, 0));
    // The world position is turned back into units from the anchor at x 270, y 0: 30 px / 0.5 = 60
    // and 60 px / 0.5 = 120.
    EXPECT_NEAR(glm::length(bar->AnchoredPosition() - Vec2(60, 120)), 0.0f, 1e-3f);
}

// The HUD's perfect pop-up: made at the anchor's world position, attached to it keeping that
// position, scaled to 1, then shaken and punched; it ends where it began.
TEST(RectTransformLayout, AnObjectAttachedUnderAnElementKeepsItsWorldPosition) {
    Engine engine;
    engine.SetScreenSize(540, 960);
    Canvas* canvas = MakeCanvas();
    RectTransform* anchor =
        Element("PerfectRect", &canvas->Owner().GetTransform(), {{0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, -500}, {300, 100}});
    engine.RunFrame(1.0 / 60);
    const Vec3 spot = anchor->Position();

    // Made without a parent, so its position is set in pixels before it joins the canvas.
    RectTransform* popup = RectTransform::Create("Popup");
    popup->SetSizeDelta({400, 120});
    popup->SetPosition(spot);
    // The true asks for the world position to be kept, so the anchored position has to be worked
    // out again from it.
    popup->SetParent(anchor, true);
    // With a local scale of 1 it takes over the canvas's 0.5, making its 400 x 120 units 200 x 60
    // px around the spot.
    popup->SetLocalScale(Vec3(1));
    EXPECT_NEAR(glm::length(popup->Position() - spot), 0.0f, 1e-3f);
    // The anchor element's pivot is its centre, and so is the pop-up's default anchor, so the kept
    // position comes out as zero.
    EXPECT_NEAR(glm::length(popup->AnchoredPosition()), 0.0f, 1e-3f);
    ExpectRect(popup->ScreenRect(), {spot.x - 100, spot.y - 30, 200, 60}, "pop-up in pixels");

    // A plain object keeps its world position under an element too.
    SceneObject* plain = SceneObject::Create("Plain");
    plain->GetTransform().SetPosition(Vec3(10, 20, 0));
    plain->GetTransform().SetParent(anchor, true);
    EXPECT_NEAR(glm::length(plain->GetTransform().Position() - Vec3(10, 20, 0)), 0.0f, 1e-3f);

    // Taken before the tweens start, since both of them have to return to where they began.
    const Vec2 rest = popup->AnchoredPosition();
    Tween::ShakeAnchoredPosition(*popup, 1.35f, 30, 10, 90, false, true);
    Tween::PunchScale(*popup, Vec3(0.5f), 1.35f, 10, 1);
    // At 60 frames a second the 1.35 s last 81 frames: 40 frames are in the middle of the shake,
    // and the 100 reached below are past its end.
    engine.RunFrames(40);
    EXPECT_NE(popup->AnchoredPosition(), rest);
    engine.RunFrames(60);
    // Compared exactly: the tweens have to put the starting values back, not merely come close to
    // them.
    EXPECT_EQ(popup->AnchoredPosition(), rest);
    EXPECT_EQ(popup->LocalScale(), Vec3(1));
}

TEST(RectTransformLayout, AnAnchoredPositionTweenSlidesAPanelInAndOut) {
    Engine engine;
    engine.SetScreenSize(540, 960);
    Canvas* canvas = MakeCanvas();
    // Stretched over the canvas but 2000 units higher, which is beyond the 1920 units of its
    // height, so it starts off the screen.
    RectTransform* panel = Element("Panel", &canvas->Owner().GetTransform(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 2000}, {0, 0}});
    const Vec2 closed = panel->AnchoredPosition();
    Tween::AnchoredPosition(*panel, {0, 0}, 0.25f);
    // 15 frames at 60 a second are just the 0.25 s of the tween, so the last of them has to land
    // on the target exactly.
    engine.RunFrames(15);
    EXPECT_EQ(panel->AnchoredPosition(), Vec2(0, 0));
    ExpectRect(panel->ScreenRect(), {0, 0, 540, 960}, "open");
    Tween::AnchoredPosition(*panel, closed, 0.25f);
    engine.RunFrames(15);
    EXPECT_EQ(panel->AnchoredPosition(), closed);
}

// Scaling or turning an element, or moving its parent, never moves its anchors' reference point.
TEST(RectTransformLayout, ScalingANewElementKeepsItsAnchoredPlace) {
    Engine engine;
    engine.SetScreenSize(1080, 1920);
    Canvas* canvas = MakeCanvas();
    RectTransform* corner = Element("Corner", &canvas->Owner().GetTransform(), {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {400, 200}});
    SceneObject* made = SceneObject::CreateWithTransform("Badge", std::make_unique<RectTransform>(), corner);
    auto* badge = RectTransform::Of(*made);
    // The element has not been laid out yet, so its world position is not meaningful. Scaling it
    // must not work an anchored position back from that.
    badge->SetLocalScale(Vec3(2, 2, 1));  // before any layout pass
    EXPECT_EQ(badge->AnchoredPosition(), Vec2(0, 0));
    engine.RunFrame(1.0 / 60);
    EXPECT_NEAR(glm::length(badge->Position() - Vec3(200, 100, 0)), 0.0f, 1e-3f);  // the corner's centre
    corner->SetAnchoredPosition({50, 60});
    // No frame is run after the parent moved: its 50 and 60 units reach the child at once.
    EXPECT_NEAR(glm::length(badge->Position() - Vec3(250, 160, 0)), 0.0f, 1e-3f);
    EXPECT_EQ(badge->AnchoredPosition(), Vec2(0, 0));
}

// Rectangles are laid out only while a drawing canvas shows them; whatever hid them, one that is
// shown again stands where its anchors put it before the frame is drawn.
TEST(RectTransformLayout, ARectangleMadeWhileHiddenIsInPlaceOnceShown) {
    struct Case {
        const char* what;
        // Each row pairs one way of taking the panel off the canvas with its undoing. Both get the
        // canvas and the holder, and use the one they need.
        std::function<void(Canvas&, SceneObject& hider)> hide, show;
    };
    const Case cases[] = {
        {"its panel inactive", [](Canvas&, SceneObject& hider) { hider.SetActive(false); },
         [](Canvas&, SceneObject& hider) { hider.SetActive(true); }},
        {"its canvas switched off", [](Canvas& canvas, SceneObject&) { canvas.SetEnabled(false); },
         [](Canvas& canvas, SceneObject&) { canvas.SetEnabled(true); }},
        {"outside any canvas", [](Canvas&, SceneObject& hider) { hider.GetTransform().SetParent(nullptr, false); },
         [](Canvas& canvas, SceneObject& hider) { hider.GetTransform().SetParent(&canvas.Owner().GetTransform(), false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine;
        engine.SetScreenSize(1080, 1920);
        Canvas* canvas = MakeCanvas();
        // A plain holder over the panel: the canvas reaches rectangles through plain transforms too.
        SceneObject* holder = SceneObject::Create("Holder", &canvas->Owner().GetTransform());
        // A plain transform has no anchors to place it, so it is put at the canvas's own position
        // by hand.
        holder->GetTransform().SetPosition(canvas->Owner().GetTransform().Position());
        RectTransform* panel = Element("Panel", &holder->GetTransform(), {{0, 0}, {0, 0}, {0, 0}, {100, 200}, {400, 300}});
        // Lays the panel out while it is visible, so that only the badge is new to the layout
        // later.
        engine.RunFrame(1.0 / 60);
        c.hide(*canvas, *holder);
        // Made with no setter called: only a layout pass puts it at the panel's centre.
        SceneObject* made = SceneObject::CreateWithTransform("Badge", std::make_unique<RectTransform>(), panel);
        // These frames pass while nothing shows the panel; the badge may still be unplaced after
        // them.
        engine.RunFrames(2);
        c.show(*canvas, *holder);
        // One frame has to be enough to place it.
        engine.RunFrame(1.0 / 60);
        // 200, 150 is the centre of the 400 x 300 panel measured from its bottom left pivot. Going
        // through the panel's own transform keeps the check valid wherever the panel stands after
        // being shown again.
        EXPECT_NEAR(glm::length(made->GetTransform().Position() - panel->TransformPoint(Vec3(200, 150, 0))), 0.0f, 1e-3f);
        EXPECT_EQ(RectTransform::Of(*made)->AnchoredPosition(), Vec2(0, 0));
    }
}

// Each bad value alone, so one setter that takes it shows by name.
TEST(RectTransformLayout, ValuesThatAreNotNumbersLeaveTheLayoutAsItWas) {
    struct Case {
        const char* what;
        std::function<void(RectTransform&, Canvas&)> attempt;
    };
    const Case cases[] = {
        {"anchors", [](RectTransform& bar, Canvas&) { bar.SetAnchors({NAN, 0}, {1, 1}); }},
        {"pivot", [](RectTransform& bar, Canvas&) { bar.SetPivot({0, INFINITY}); }},
        {"size", [](RectTransform& bar, Canvas&) { bar.SetSizeDelta({NAN, NAN}); }},
        {"anchored position", [](RectTransform& bar, Canvas&) { bar.SetAnchoredPosition({0, -INFINITY}); }},
        {"reference resolution", [](RectTransform&, Canvas& canvas) { canvas.SetReferenceResolution({0, 1920}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine;
        engine.SetScreenSize(540, 960);
        Canvas* canvas = MakeCanvas();
        RectTransform* bar =
            Element("Bar", &canvas->Owner().GetTransform(), {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 100}, {800, 60}});
        const Rect before = bar->ScreenRect();
        c.attempt(*bar, *canvas);
        engine.RunFrame(1.0 / 60);
        ExpectRect(bar->ScreenRect(), before, "unchanged");
        EXPECT_EQ(canvas->ScaleFactor(), 0.5f);
    }
}

TEST(RectTransformLayout, StretchFillsTheParentAndFollowsItsSize) {
    Engine engine;
    engine.SetScreenSize(540, 960);
    Canvas* canvas = MakeCanvas();
    RectTransform* box = Element("Box", &canvas->Owner().GetTransform(), {{0, 0}, {0, 0}, {0, 0}, {100, 200}, {400, 300}});
    RectTransform* fill = RectTransform::Create("Fill", box);
    // Sets the anchors to the parent's corners with no margin, so the element has the parent's
    // rectangle: 100, 200 and 400 x 300 units at scale 0.5.
    fill->Stretch();
    ExpectRect(fill->ScreenRect(), {50, 100, 200, 150}, "fills");
    box->SetSizeDelta({600, 300});
    // Read without a frame: a child follows its parent's new size as soon as it is set.
    ExpectRect(fill->ScreenRect(), {50, 100, 300, 150}, "follows");
    box->SetPivot({1, 1});  // the anchored position now places the top-right corner
    // The anchored 100, 200 is kept and is now the top right corner, at 50, 100 px. The bottom
    // left is therefore at 50 - 300 = -250 and 100 - 150 = -50.
    ExpectRect(fill->ScreenRect(), {-250, -50, 300, 150}, "pivot moved");
}

}  // namespace
