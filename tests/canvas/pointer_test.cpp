/*
 * Drives buttons, toggles and sliders on a simulated 1080 x 1920 screen and checks what they
 * report and what gets drawn. A fixture builds the widgets and hooks listeners that count or
 * record events. A test then feeds a text script of pointer steps, each led by its frame number,
 * to an engine, runs enough frames to pass the last step, and compares the records with the
 * expected values. Looks are checked through the draw list, where a widget that is not drawn has
 * no item.
 */
#include <gtest/gtest.h>

#include "canvas/canvas_test_support.h"
#include "platform/input.h"
#include "platform/log.h"

namespace {

// Two buttons overlapping in the middle of a 1080 x 1920 screen (scale 1): "Below" spans
// x 200..600, "Above" (the later sibling, drawn on top) x 400..800, both y 900..1100.
struct TwoButtons : ::testing::Test {
    Engine engine;
    Canvas* canvas = nullptr;
    Button* below = nullptr;
    Button* above = nullptr;
    // The counters belong to the fixture, not to an engine, so they carry over when Build runs
    // again; tests that loop over cases set them back to 0.
    int belowClicks = 0, aboveClicks = 0;

    void SetUp() override { Build(engine); }
    // Overwrites canvas, below and above, so after Build(fresh) they refer to the new elements and
    // no longer to those SetUp made.
    void Build(Engine& e) {
        e.SetScreenSize(1080, 1920);
        canvas = MakeCanvas();
        below = MakeButton("Below", 400);
        above = MakeButton("Above", 600);
        below->OnClick().AddListener([this] { ++belowClicks; });
        above->OnClick().AddListener([this] { ++aboveClicks; });
    }
    Button* MakeButton(const char* name, float centreX) {
        // With the pivot at one half, the position is the button's centre: 400 wide around x 400
        // gives 200..600, and 200 high around y 1000 gives 900..1100.
        RectTransform* rt = Element(name, &canvas->Owner().GetTransform(),
                                    {{0, 0}, {0, 0}, {0.5f, 0.5f}, {centreX, 1000}, {400, 200}});
        // The image is what catches the press: a later case disables it and the press falls
        // through to the button below.
        rt->Owner().AddComponent<Image>();
        return rt->Owner().AddComponent<Button>();
    }
};

TEST_F(TwoButtons, AClickReachesTheTopmostButtonOnly) {
    struct Case {
        const char* name;
        const char* script;
        int below, above;
    };
    // A click needs press and release on the same button. x 500 lies in both spans and goes to
    // Above, 300 lies in Below's alone, and 900 is past Above's right edge at 800. Wandering off
    // in between does no harm if the pointer is back on the button at the release.
    const Case cases[] = {
        {"on the overlap", "2 click 500 1000\n", 0, 1},
        {"on the lower one's own part", "2 click 300 1000\n", 1, 0},
        {"beside both", "2 click 900 1000\n", 0, 0},
        {"pressed on one, released on the other", "2 down 300 1000\n4 move 700 1000\n5 up\n", 0, 0},
        {"pressed, wandered off and back", "2 down 700 1000\n3 move 1000 1500\n4 move 710 1010\n6 up\n", 0, 1},
        {"pressed outside, released on it", "2 down 900 1500\n3 move 700 1000\n4 up\n", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        belowClicks = aboveClicks = 0;
        // A new engine per case keeps a held press or a frame count from one script out of the
        // next.
        Engine fresh;
        Build(fresh);
        ScriptedPointer pointer(fresh, c.script);
        fresh.RunFrames(8);
        EXPECT_EQ(belowClicks, c.below);
        EXPECT_EQ(aboveClicks, c.above);
    }
}

TEST_F(TwoButtons, WhatLiesOnTopDecidesWhetherAPressGetsThrough) {
    // The press is the same in every case, on the overlap at x 500; arrange changes what lies
    // there before the first frame runs.
    struct Case {
        const char* name;
        std::function<void(TwoButtons&)> arrange;
        int below, above;
    };
    const Case cases[] = {
        {"the top button not interactable swallows the press", [](TwoButtons& f) { f.above->SetInteractable(false); }, 0, 0},
        {"the top button's object inactive lets it through", [](TwoButtons& f) { f.above->Owner().SetActive(false); }, 1, 0},
        {"the top button's image disabled lets it through", [](TwoButtons& f) { f.above->GetComponent<Image>()->SetEnabled(false); }, 1, 0},
        {"a backdrop drawn above blocks", [](TwoButtons& f) {
             // Created after both buttons under the same parent, the backdrop is the last sibling
             // and so is drawn above them.
             RectTransform* back = RectTransform::Create("Backdrop", &f.canvas->Owner().GetTransform());
             back->Stretch();
             back->Owner().AddComponent<Image>()->SetColor(Color(0, 0, 0, 0.5f));
         }, 0, 0},
        {"a backdrop that catches nothing does not", [](TwoButtons& f) {
             RectTransform* back = RectTransform::Create("Backdrop", &f.canvas->Owner().GetTransform());
             back->Stretch();
             // The image still covers the screen, but is left out when the pointer looks for what
             // it hit.
             back->Owner().AddComponent<Image>()->SetRaycastTarget(false);
         }, 0, 1},
        {"a label above does not", [](TwoButtons& f) {
             RectTransform* text = RectTransform::Create("Label", &f.canvas->Owner().GetTransform());
             text->Stretch();
             // The label is stretched over the whole canvas, yet the press reaches Above: text
             // does not catch the pointer.
             text->Owner().AddComponent<TextLabel>()->SetText("Pause");
         }, 0, 1},
        {"a canvas of a higher sort order above blocks", [](TwoButtons& f) {
             Canvas* overlay = MakeCanvas("Overlay");
             overlay->SetSortOrder(5);
             RectTransform* back = RectTransform::Create("Shade", &overlay->Owner().GetTransform());
             back->Stretch();
             back->Owner().AddComponent<Image>();
             // The buttons' canvas is raised too, but 1 stays under the overlay's 5, so the shade
             // is still on top.
             f.canvas->SetSortOrder(1);
         }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine fresh;
        Build(fresh);
        belowClicks = aboveClicks = 0;
        // Must come after Build(fresh), because the arrangement reaches the elements through the
        // fixture's pointers.
        c.arrange(*this);
        ScriptedPointer pointer(fresh, "2 click 500 1000\n");
        fresh.RunFrames(5);
        EXPECT_EQ(belowClicks, c.below);
        EXPECT_EQ(aboveClicks, c.above);
    }
}

// The game steers by reading the pointer itself: a press on a button is still a press for it.
TEST_F(TwoButtons, RawPointerInputStaysVisibleToGameCode) {
    struct Reader : Behaviour {
        // Counts frames that report a press or release, so a total of 1 over five frames also
        // shows that neither is reported for longer than one frame.
        int presses = 0, releases = 0;
        void OnFrame() override {
            presses += Input::PointerPressed() ? 1 : 0;
            releases += Input::PointerReleased() ? 1 : 0;
        }
    };
    auto* reader = SceneObject::Create("Reader")->AddComponent<Reader>();
    ScriptedPointer pointer(engine, "2 click 500 1000\n");
    engine.RunFrames(5);
    EXPECT_EQ(aboveClicks, 1);
    EXPECT_EQ(reader->presses, 1);
    EXPECT_EQ(reader->releases, 1);
}

TEST_F(TwoButtons, APressedButtonShowsItsPressTintUntilReleased) {
    // The first three frames end between the press at 2 and the release at 5, with the button
    // held; the next three go past the release.
    ScriptedPointer pointer(engine, "2 down 700 1000\n5 up\n");
    const Color base = above->GetComponent<Image>()->GetColor();
    // A child of the button, there to show that the press scale reaches what lies inside the
    // button as well.
    RectTransform* caption = RectTransform::Create("Caption", above->GetRectTransform());
    caption->Stretch();
    TextLabel* text = caption->Owner().AddComponent<TextLabel>();
    text->SetText("GO");
    engine.RunFrames(3);
    EXPECT_TRUE(above->IsPressed());
    const CanvasDrawItem* item = ItemOf(CanvasDrawList::Current(), *above->GetComponent<Image>());
    ASSERT_NE(item, nullptr);
    EXPECT_LT(item->color.r, base.r);
    // Pressed, the button and its caption shrink about the button's centre (x 600).
    EXPECT_NEAR(item->rect.width, 400 * 0.94f, 1e-3f);
    // 400 * 0.94 is 376, so the rectangle runs from 412 to 788 and its middle stays at 600.
    EXPECT_NEAR(item->rect.x + item->rect.width / 2, 600, 1e-3f);
    const CanvasDrawItem* label = ItemOf(CanvasDrawList::Current(), *text);
    EXPECT_NEAR(label->rect.height, 200 * 0.94f, 1e-3f);
    // The font size shrinks with the rectangle, from 48 to 45.12; otherwise the text would outgrow
    // its box.
    EXPECT_NEAR(label->lines[0].runs[0].fontSize, 48 * 0.94f, 1e-3f);
    engine.RunFrames(3);
    EXPECT_FALSE(above->IsPressed());
    // Looked up again, since the earlier item was taken from the list drawn while the button was
    // held.
    item = ItemOf(CanvasDrawList::Current(), *above->GetComponent<Image>());
    EXPECT_EQ(item->color, base);
    EXPECT_EQ(item->rect.width, 400.0f);
    // A button that cannot be used is drawn partly see-through.
    above->SetInteractable(false);
    engine.RunFrame(1.0 / 60);
    EXPECT_LT(ItemOf(CanvasDrawList::Current(), *above->GetComponent<Image>())->color.a, 1.0f);
}

TEST_F(TwoButtons, AListenerOfARemovedOwnerIsSkippedAndAFailingOneIsReported) {
    LogCapture log;
    SceneObject* owner = SceneObject::Create("Menu");
    auto* menu = owner->AddComponent<Behaviour>();
    int ownedCalls = 0;
    // Passing menu ties the listener to that component: once its object is gone the call is
    // skipped, which matters for callbacks that capture the owner.
    above->OnClick().AddListener(menu, [&] { ++ownedCalls; });
    // The exception must stay inside the event: it ends up in the log, and Press returns normally
    // to the test.
    above->OnClick().AddListener([]() { throw std::runtime_error("no level scene"); });
    above->Press();
    EXPECT_EQ(ownedCalls, 1);
    EXPECT_EQ(aboveClicks, 1);
    EXPECT_TRUE(log.Contains("A UI event listener failed: no level scene", LogLevel::Error));
    Destroy(owner);
    // Gives the removal a frame to take effect before the second press.
    engine.RunFrame(1.0 / 60);
    above->Press();
    EXPECT_EQ(ownedCalls, 1);
    EXPECT_EQ(aboveClicks, 2);
}

TEST_F(TwoButtons, AClickThatRemovesItsOwnButtonIsSafe) {
    // Runs in the middle of the button's own click, so the event and the button's click handling
    // must cope with the owner being removed under them.
    above->OnClick().AddListener([this] { Destroy(&above->Owner()); });
    ScriptedPointer pointer(engine, "2 click 700 1000\n6 click 700 1000\n");
    engine.RunFrames(8);
    EXPECT_EQ(aboveClicks, 1);
    EXPECT_EQ(belowClicks, 0);  // the second click lands where the button was: nothing there
}

TEST_F(TwoButtons, ElementsRemovedOrSwitchedOffWhileHeldGiveNoClick) {
    // meanwhile runs while the pointer is down on Above, between the press at 2 and the release at
    // 5.
    struct Case {
        const char* name;
        std::function<void(TwoButtons&)> meanwhile;
    };
    const Case cases[] = {
        {"button removed", [](TwoButtons& f) { Destroy(&f.above->Owner()); }},
        {"button's object switched off", [](TwoButtons& f) { f.above->Owner().SetActive(false); }},
        {"button made not interactable", [](TwoButtons& f) { f.above->SetInteractable(false); }},
        {"whole canvas removed", [](TwoButtons& f) { Destroy(&f.canvas->Owner()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine fresh;
        Build(fresh);
        belowClicks = aboveClicks = 0;
        ScriptedPointer pointer(fresh, "2 down 700 1000\n5 up\n");
        // Stops with the press still held; the four frames after the change carry the script past
        // the release.
        fresh.RunFrames(3);
        c.meanwhile(*this);
        fresh.RunFrames(4);
        EXPECT_EQ(aboveClicks, 0);
        EXPECT_EQ(belowClicks, 0);
    }
}

TEST(CanvasSetUp, ACanvasOnAPlainTransformIsAnErrorAndDrawsNothing) {
    Engine engine;
    LogCapture log;
    // An object made this way has a plain transform, while RectTransform::Create gives the child a
    // rectangle. The child's image would be drawable, but its canvas is not.
    SceneObject* plain = SceneObject::Create("Plain");
    plain->AddComponent<Canvas>();
    RectTransform* child = RectTransform::Create("Child", &plain->GetTransform());
    child->Owner().AddComponent<Image>();
    engine.RunFrames(2);
    EXPECT_TRUE(log.Contains("Canvas on 'Plain' needs a rectangle transform; it draws nothing", LogLevel::Error));
    EXPECT_TRUE(CanvasDrawList::Current().items.empty());
}

TEST(CanvasSetUp, WithoutAnEngineTheDrawListIsEmpty) {
    // No engine exists in this test, so Current must still hand out a list that can be read.
    const CanvasDrawList& list = CanvasDrawList::Current();
    EXPECT_TRUE(list.items.empty());
    EXPECT_TRUE(list.guiLabels.empty());
}

// ---- toggles ----

struct ToggleFixture : ::testing::Test {
    Engine engine;
    Toggle* toggle = nullptr;
    Image* mark = nullptr;
    // One entry per notification, holding the value passed to the listener, so both the number and
    // the order of events can be checked.
    std::vector<bool> events;

    void SetUp() override {
        engine.SetScreenSize(1080, 1920);
        Canvas* canvas = MakeCanvas();
        // With the pivot at 0 the position is a corner, so the toggle spans x 100..300 and y
        // 100..200, and the clicks at 150, 150 land on it.
        RectTransform* rt = Element("Toggle", &canvas->Owner().GetTransform(), {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 100}});
        rt->Owner().AddComponent<Image>();
        toggle = rt->Owner().AddComponent<Toggle>();
        RectTransform* markRect = RectTransform::Create("Checkmark", rt);
        markRect->Stretch();
        mark = markRect->Owner().AddComponent<Image>();
        toggle->SetCheckmark(mark);
        toggle->OnValueChanged().AddListener([this](bool on) { events.push_back(on); });
    }
};

TEST_F(ToggleFixture, TheValueChangedEventFiresOnlyOnAChange) {
    toggle->SetIsOn(true);  // already on
    EXPECT_TRUE(events.empty());
    toggle->SetIsOn(false);
    toggle->SetIsOn(false);
    // Changes the state silently, so the next SetIsOn(true) finds nothing to change and the
    // SetIsOn(false) after it is a real change. That makes two events, both false.
    toggle->SetIsOnWithoutNotify(true);
    toggle->SetIsOn(true);
    toggle->SetIsOn(false);
    EXPECT_EQ(events, (std::vector<bool>{false, false}));
    EXPECT_FALSE(toggle->IsOn());
}

TEST_F(ToggleFixture, AClickFlipsItAndTheCheckmarkFollows) {
    ScriptedPointer pointer(engine, "2 click 150 150\n6 click 150 150\n");
    // Four frames take in the click at 2 but not the one at 6, so the first flip can be checked
    // alone.
    engine.RunFrames(4);
    EXPECT_EQ(events, std::vector<bool>{false});
    EXPECT_EQ(ItemOf(CanvasDrawList::Current(), *mark), nullptr);
    engine.RunFrames(4);
    EXPECT_EQ(events, (std::vector<bool>{false, true}));
    EXPECT_NE(ItemOf(CanvasDrawList::Current(), *mark), nullptr);
}

TEST_F(ToggleFixture, TheCheckmarkFollowsTheStateSetFromCodeEvenOnADisabledToggle) {
    // Disabling the component must not cut the link between state and checkmark.
    toggle->SetEnabled(false);
    toggle->SetIsOnWithoutNotify(false);
    engine.RunFrame(1.0 / 60);
    EXPECT_EQ(ItemOf(CanvasDrawList::Current(), *mark), nullptr);
    toggle->SetIsOnWithoutNotify(true);
    engine.RunFrame(1.0 / 60);
    EXPECT_NE(ItemOf(CanvasDrawList::Current(), *mark), nullptr);
    EXPECT_TRUE(events.empty());
}

// A listener that reads the toggle sees the new state, as the privacy screens' handlers do.
TEST_F(ToggleFixture, ListenersSeeTheNewState) {
    // Starts as true, so the test also fails if the listener is never called.
    bool seen = true;
    toggle->OnValueChanged().AddListener([&](bool) { seen = toggle->IsOn(); });
    toggle->SetIsOn(false);
    EXPECT_FALSE(seen);
}

// ---- sliders ----

struct SliderFixture : ::testing::Test {
    Engine engine;
    Slider* slider = nullptr;
    RectTransform* fill = nullptr;
    std::vector<float> events;

    void SetUp() override { Build(engine); }
    void Build(Engine& e) {
        e.SetScreenSize(1080, 1920);
        Canvas* canvas = MakeCanvas();
        // The bar spans x 100..900, so a pointer at x stands for the share (x - 100) / 800.
        RectTransform* rt = Element("Bar", &canvas->Owner().GetTransform(), {{0, 0}, {0, 0}, {0, 0}, {100, 500}, {800, 40}});
        rt->Owner().AddComponent<Image>();
        slider = rt->Owner().AddComponent<Slider>();
        fill = RectTransform::Create("Fill", rt);
        fill->Owner().AddComponent<Image>();
        slider->SetFillRect(fill);
        slider->OnValueChanged().AddListener([this](float v) { events.push_back(v); });
    }
};

TEST_F(SliderFixture, TheValueIsClampedAndTheFillCoversItsShare) {
    struct Case {
        float set, value, fillWidth;
    };
    // The cases run in order on one slider. NAN counts as 0, and as -3 has already brought the
    // value to 0, it raises no event: four calls, three events.
    const Case cases[] = {{0.25f, 0.25f, 200}, {1.5f, 1.0f, 800}, {-3, 0, 0}, {NAN, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        slider->SetValue(c.set);
        EXPECT_EQ(slider->Value(), c.value);
        // No frame has run here, so the fill's rectangle must be up to date as soon as the value
        // is set.
        EXPECT_NEAR(fill->ScreenRect().width, c.fillWidth, 1e-3f);
        EXPECT_NEAR(fill->ScreenRect().x, 100, 1e-3f);
    }
    EXPECT_EQ(events, (std::vector<float>{0.25f, 1.0f, 0.0f}));
    // The value 0 falls below the new range and is lifted to 10. Then 15 is halfway from 10 to 20,
    // so the fill covers 400 of 800.
    slider->SetRange(10, 20);
    EXPECT_EQ(slider->Value(), 10.0f);
    slider->SetValueWithoutNotify(15);
    EXPECT_NEAR(fill->ScreenRect().width, 400, 1e-3f);
}

TEST_F(SliderFixture, AnInteractableSliderFollowsThePointerAndABarDoesNot) {
    {
        ScriptedPointer pointer(engine, "2 down 300 520\n3 move 700 520\n4 up\n");
        engine.RunFrames(5);
        // The press at 300 sets (300 - 100) / 800 = 0.25 and the move to 700 sets 0.75: two
        // events, and the release adds none.
        EXPECT_NEAR(slider->Value(), 0.75f, 1e-4f);
        EXPECT_EQ(events.size(), 2u);
    }
    Engine fresh;
    Build(fresh);
    events.clear();
    slider->SetInteractable(false);
    // Not being interactable shuts out the pointer alone; code can still set the value, and that
    // gives the single event expected below.
    slider->SetValue(0.4f);
    ScriptedPointer pointer(fresh, "2 down 300 520\n3 move 700 520\n4 up\n");
    fresh.RunFrames(5);
    EXPECT_EQ(slider->Value(), 0.4f);
    EXPECT_EQ(events, std::vector<float>{0.4f});
}

}  // namespace
