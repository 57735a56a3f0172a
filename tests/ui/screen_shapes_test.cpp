// Every control of every screen a player meets is whole on screen, clear of the banner and of
// the edges the device keeps, and the first thing a press there reaches, from a tall phone to a
// wide desktop window; on every screen a player could hold or open (at least 320 points each way)
// it is also a fingertip's size, 44 points each way, and every text reads at 12 points or more.
// The run goes the way a first-time player's does: the consent form, the data settings, the start
// menu, a level with its HUD, the pause menu, a win and a loss.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "content/content.h"
#include "content/publisher_services.h"
#include "engine/canvas/canvas_draw_list.h"
#include "engine/canvas/canvas_system.h"
#include "engine/engine.h"
#include "flow/GameMonitor.h"
#include "platform/canvas.h"
#include "platform/input.h"
#include "platform/notices.h"
#include "platform/scenes.h"
#include "platform/stored_settings.h"
#include "services/service_fixture.h"

namespace {

struct Shape {
    int width, height;
    Engine::EdgeInsets insets{};  // what a notch, rounded corners and the home bar keep
    float pixelsPerPoint = 1;     // a phone's screen draws several pixels to a CSS pixel
    // Whether a player could hold or open a screen of this shape: slivers of windows are only
    // asked to keep everything whole.
    bool Playable() const { return std::min(width, height) / pixelsPerPoint >= 320; }
};
void PrintTo(const Shape& s, std::ostream* os) {
    *os << s.width << "x" << s.height << " insets " << s.insets.left << "," << s.insets.top << "," << s.insets.right
        << "," << s.insets.bottom << " at " << s.pixelsPerPoint << " pixels a point";
}

// Phones from 9:16 through 9:19.5 and 9:20 to 9:21, a desktop window, 20:9 and 21:9, and 4:3; the
// page's viewports from the smallest phone (320 x 568, upright and turned) through a phone at three
// device pixels per CSS pixel, a phone turned sideways, to a tablet and a full-HD window; windows
// stretched to 1:4, 4:1 and beyond; and phones with a notch and a home bar, upright (the notch on
// top) and turned (the notch on a side), and the smallest phone turned with the strip the page's
// full-screen button keeps.
const Shape kShapes[] = {{540, 960},  {1080, 2340}, {720, 1600},  {720, 1680}, {1280, 720}, {2400, 1080},
                         {2520, 1080}, {1024, 768}, {320, 568},   {568, 320},  {390, 844},  {1170, 2532, {}, 3},
                         {412, 915},  {915, 412},  {1920, 1080}, {1080, 4320}, {4320, 1080}, {64, 8192},  {8192, 64},
                         {390, 844, {0, 47, 0, 34}}, {1170, 2532, {0, 141, 0, 102}, 3}, {844, 390, {47, 0, 47, 21}},
                         {915, 412, {0, 0, 47, 21}}, {568, 320, {0, 0, 54, 0}}};

class ScreenShapes : public ServiceTest, public ::testing::WithParamInterface<Shape> {
protected:
    class Finger : public InputSource {
    public:
        void Poll(long long, std::vector<InputEvent>& out) override {
            out.insert(out.end(), pending_.begin(), pending_.end());
            pending_.clear();
        }
        void Press(Vec2 at) { pending_.push_back({InputEvent::Type::PointerDown, at}); }
        void Release(Vec2 at) { pending_.push_back({InputEvent::Type::PointerUp, at}); }

    private:
        std::vector<InputEvent> pending_;
    };

    // The run up to the consent form's first frame, with the ads as slow to come as on a
    // phone's first start; Start() goes on to where the banner shows.
    Engine& Launch(double adDelay) {
        WriteSettings({{"ads", {{"initializeDelay", adDelay}, {"loadDelay", adDelay}}}});
        StoredSettings::Reopen();
        Engine& engine = StartRun();
        // The level picker too: every control the start menu can show must fit.
        engine.SetDebugControls(true);
        engine.SetScreenSize(GetParam().width, GetParam().height);
        engine.SetPixelsPerPoint(GetParam().pixelsPerPoint);
        engine.SetScreenInsets(GetParam().insets);
        engine.AddInputSource(&finger_);
        RegisterContent();
        StartPublisherServices();
        engine.LoadSceneNow(StartSceneName());
        return engine;
    }
    Engine& Start() {
        Engine& engine = Launch(0.1);
        engine.RunSeconds(1.0);
        return engine;
    }
    void TearDown() override {
        if (engine_) engine_->RemoveInputSource(&finger_);
        EndRun();
        StoredSettings::Reopen();
        ServiceTest::TearDown();
    }

    static SceneObject* Find(const std::string& name) {
        SceneObject* found = nullptr;
        SceneObject::ForEachLoadedObject([&](SceneObject& o) {
            if (!found && o.Name() == name && o.ActiveInHierarchy() && !o.IsPendingRemoval()) found = &o;
        });
        return found;
    }

    // The interactive controls under a panel that a player can use now.
    static std::vector<Selectable*> ControlsOf(const std::string& panel) {
        std::vector<Selectable*> controls;
        if (SceneObject* root = Find(panel)) {
            for (Selectable* s : root->GetComponentsInChildren<Selectable>()) {
                if (s->Interactable() && s->Enabled()) controls.push_back(s);
            }
        }
        return controls;
    }

    // Each control lies wholly inside the safe area (which a shown banner keeps clear of) and a
    // press on its middle reaches it, not something drawn over it.
    void ExpectReachable(const std::string& panel, size_t expectedControls) {
        SCOPED_TRACE(panel);
        ASSERT_GT(Screen::SafeArea().y, 0.0f) << "the banner shows";
        std::vector<Selectable*> controls = ControlsOf(panel);
        EXPECT_EQ(controls.size(), expectedControls) << "controls found";
        const Rect safe = Screen::SafeArea();
        const Engine::EdgeInsets& insets = GetParam().insets;
        EXPECT_GE(safe.x, insets.left);
        EXPECT_LE(safe.XMax(), float(GetParam().width) - insets.right);
        EXPECT_GE(safe.y, insets.bottom);
        EXPECT_LE(safe.YMax(), float(GetParam().height) - insets.top);
        for (Selectable* control : controls) {
            const Rect r = control->GetRectTransform()->ScreenRect();
            const std::string name = control->Owner().Name();
            EXPECT_GE(r.x, safe.x - 0.5f) << name;
            EXPECT_LE(r.XMax(), safe.XMax() + 0.5f) << name;
            EXPECT_GE(r.y, safe.y - 0.5f) << name << " reaches into the banner strip";
            EXPECT_LE(r.YMax(), safe.YMax() + 0.5f) << name;
            EXPECT_EQ(CanvasSystem::Get().SelectableAt(r.Center()), control) << name << " is covered";
            if (!GetParam().Playable()) continue;
            const float points = GetParam().pixelsPerPoint;
            EXPECT_GE(r.width / points, 44.0f - 0.01f) << name << " is narrower than a fingertip";
            EXPECT_GE(r.height / points, 44.0f - 0.01f) << name << " is lower than a fingertip";
        }
        if (GetParam().Playable()) ExpectReadable();
    }

    // Every text drawn on the screen now is at least 12 points high.
    static void ExpectReadable() {
        CanvasSystem::Get().BuildDrawList();
        const CanvasDrawList& list = CanvasSystem::Get().DrawList();
        const float w = float(GetParam().width), h = float(GetParam().height);
        for (const CanvasDrawItem& item : list.items) {
            if (item.kind != DrawItemKind::Text) continue;
            const DrawRect& r = item.rect;
            if (r.x + r.width <= 0 || r.x >= w || r.y + r.height <= 0 || r.y >= h) continue;
            for (const DrawTextLine& line : item.lines) {
                for (const DrawTextRun& run : line.runs) {
                    EXPECT_GE(run.fontSize / GetParam().pixelsPerPoint, 12.0f - 0.01f) << "\"" << run.text << "\"";
                }
            }
        }
    }

    void Tap(const std::string& name) {
        SceneObject* target = Find(name);
        ASSERT_NE(target, nullptr) << name;
        const Vec2 at = RectTransform::Of(*target)->ScreenRect().Center();
        finger_.Press(at);
        engine_->RunFrames(1);
        finger_.Release(at);
        engine_->RunFrames(1);
    }

    Finger finger_;
};

TEST_P(ScreenShapes, EveryControlOfEveryScreenIsWholeAndReachableAboveTheBanner) {
    Engine& engine = Start();
    ExpectReachable("ConsentForm", 2);

    Tap("ChooseButton");
    ExpectReachable("ManageDataSettings", 3);  // two switches and DONE
    Tap("AnalyticsRow Switch");
    Tap("DoneButton");
    ExpectReachable("FixSettings", 2);
    Tap("AllowButton");
    engine.RunFrames(2);

    // PLAY, GARAGE, the three level buttons, PRIVACY and the sound and vibration switches.
    ExpectReachable("Canvas", 8);
    Tap("PlayButton");
    engine.RunSeconds(1.0);
    ExpectReachable("InGameUI", 2);
    // The closed menus rest wholly off this screen, however long the canvas runs each way.
    for (const char* menu : {"WinMenu", "FailMenu", "PauseMenu"}) {
        const Rect r = RectTransform::Of(*Find(menu))->ScreenRect();
        const bool off = r.XMax() <= 0 || r.x >= float(GetParam().width) || r.YMax() <= 0 || r.y >= float(GetParam().height);
        EXPECT_TRUE(off) << menu << " shows at rest";
    }

    Tap("PauseButton");
    engine.RunFrames(30);
    ExpectReachable("PauseMenu", 3);  // RESUME, MAIN MENU and, on the desktop, QUIT
    Tap("ResumeButton");
    engine.RunFrames(30);

    GameMonitor::Instance()->Win();
    engine.RunSeconds(1.0);
    ExpectReachable("WinMenu", 1);
    Tap("NextLevelButton");
    engine.RunSeconds(1.0);

    GameMonitor::Instance()->Fail();
    engine.RunSeconds(1.0);
    ExpectReachable("FailMenu", 1);
}

// The start menu with everything it can say at once (saved data put aside, a browser that keeps
// nothing, a newer build): the notice line and the offer lie inside the safe area, cover no other
// control, and the offer's button is reachable.
TEST_P(ScreenShapes, TheStartMenusNoticesFitBesideItsControls) {
    Engine& engine = Start();
    Tap("AcceptButton");
    engine.SetPageReport({ProgressKeeping::NotKept, true, true});
    engine.RunFrames(2);
    ExpectReachable("Canvas", 9);  // the eight controls and RESTART
    const Rect safe = Screen::SafeArea();
    for (const char* name : {"NoticeCard", "NewBuildCard"}) {
        SceneObject* card = Find(name);
        ASSERT_NE(card, nullptr) << name;
        const Rect r = RectTransform::Of(*card)->ScreenRect();
        EXPECT_GE(r.x, safe.x - 0.5f) << name;
        EXPECT_LE(r.XMax(), safe.XMax() + 0.5f) << name;
        EXPECT_GE(r.y, safe.y - 0.5f) << name;
        EXPECT_LE(r.YMax(), safe.YMax() + 0.5f) << name;
        for (Selectable* control : ControlsOf("Canvas")) {
            if (control->Owner().Name() == "NewBuildButton") continue;
            const Rect c = control->GetRectTransform()->ScreenRect();
            const bool apart = c.XMax() <= r.x || c.x >= r.XMax() || c.YMax() <= r.y || c.y >= r.YMax();
            EXPECT_TRUE(apart) << name << " covers " << control->Owner().Name();
        }
    }
}

// The garage from the start menu: the back button, the diamonds for an ad, every paint and wheel
// set, and the buy button once an item not yet owned is looked at.
TEST_P(ScreenShapes, TheGarageIsWholeAndReachableAboveTheBanner) {
    Engine& engine = Start();
    Tap("AcceptButton");
    engine.RunFrames(2);
    Tap("GarageButton");
    engine.RunSeconds(1.0);
    StoredSettings::SetInt("Diamonds", 1000);
    Tap("Item paint.lime");
    engine.RunFrames(2);
    ExpectReachable("GarageCanvas", 13);
}

// From the frame the consent form's buttons can first be pressed until well after the banner
// came, nothing of the form moves: a finger aimed at ACCEPT ALL lands on it.
TEST_P(ScreenShapes, TheConsentFormStaysPutOnceTappable) {
    Engine& engine = Launch(0.6);
    std::vector<std::pair<std::string, Rect>> first;
    for (int frame = 0; frame < 240; ++frame) {
        engine.RunFrames(1);
        std::vector<Selectable*> controls = ControlsOf("ConsentForm");
        if (controls.empty()) continue;
        if (first.empty()) {
            for (Selectable* c : controls) first.emplace_back(c->Owner().Name(), c->GetRectTransform()->ScreenRect());
            continue;
        }
        ASSERT_EQ(controls.size(), first.size()) << "frame " << frame;
        for (size_t i = 0; i < controls.size(); ++i) {
            const Rect now = controls[i]->GetRectTransform()->ScreenRect();
            EXPECT_NEAR(now.y, first[i].second.y, 0.5f) << first[i].first << " at frame " << frame;
            EXPECT_NEAR(now.x, first[i].second.x, 0.5f) << first[i].first << " at frame " << frame;
        }
    }
    ASSERT_FALSE(first.empty()) << "the consent form came";
    EXPECT_GT(Screen::SafeArea().y, 0.0f) << "the banner came meanwhile";
}

std::string ShapeName(const ::testing::TestParamInfo<Shape>& info) {
    const Engine::EdgeInsets& in = info.param.insets;
    std::string name = std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    if (info.param.pixelsPerPoint != 1) name += "_at" + std::to_string(int(info.param.pixelsPerPoint));
    if (in.left + in.top + in.right + in.bottom > 0) {
        for (float side : {in.left, in.top, in.right, in.bottom}) name += "_" + std::to_string(int(side));
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenShapes, ::testing::ValuesIn(kShapes), ShapeName);

}  // namespace
