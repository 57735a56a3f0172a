// Every control of every screen a player meets is whole on screen, clear of the banner and the
// first thing a press there reaches, from a tall phone to a wide desktop window. The run goes
// the way a first-time player's does: the consent form, the data settings, the start menu, a
// level with its HUD, the pause menu, a win and a loss.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "content/content.h"
#include "content/publisher_services.h"
#include "engine/canvas/canvas_system.h"
#include "flow/GameMonitor.h"
#include "platform/canvas.h"
#include "platform/input.h"
#include "platform/scenes.h"
#include "platform/stored_settings.h"
#include "services/service_fixture.h"

namespace {

struct Shape {
    int width, height;
};
void PrintTo(const Shape& s, std::ostream* os) { *os << s.width << "x" << s.height; }

// Phones from 9:16 through 9:19.5 and 9:20 to 9:21, a desktop window, 20:9 and 21:9, and 4:3.
const Shape kShapes[] = {{540, 960}, {1080, 2340}, {720, 1600}, {720, 1680}, {1280, 720}, {2400, 1080}, {2520, 1080}, {1024, 768}};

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

    Engine& Start() {
        WriteSettings({{"ads", {{"initializeDelay", 0.1}, {"loadDelay", 0.1}}}});
        StoredSettings::Reopen();
        Engine& engine = StartRun();
        // The level picker too: every control the start menu can show must fit.
        engine.SetDebugControls(true);
        engine.SetScreenSize(GetParam().width, GetParam().height);
        engine.AddInputSource(&finger_);
        RegisterContent();
        StartPublisherServices();
        engine.LoadSceneNow(StartSceneName());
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
        for (Selectable* control : controls) {
            const Rect r = control->GetRectTransform()->ScreenRect();
            const std::string name = control->Owner().Name();
            EXPECT_GE(r.x, safe.x - 0.5f) << name;
            EXPECT_LE(r.XMax(), safe.XMax() + 0.5f) << name;
            EXPECT_GE(r.y, safe.y - 0.5f) << name << " reaches into the banner strip";
            EXPECT_LE(r.YMax(), safe.YMax() + 0.5f) << name;
            EXPECT_EQ(CanvasSystem::Get().SelectableAt(r.Center()), control) << name << " is covered";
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

std::string ShapeName(const ::testing::TestParamInfo<Shape>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenShapes, ::testing::ValuesIn(kShapes), ShapeName);

}  // namespace
