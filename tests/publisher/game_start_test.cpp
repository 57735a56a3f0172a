/*
 * Starts the game with its own content and publisher services, then checks what a first run draws
 * and which level events reach the analytics records. The tests step the engine by seconds, find
 * objects by name, and judge by the log, the canvas draw list and the recorded calls. A scripted
 * key source wins a level, so a recorded run has one Start and one Complete to compare.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "content/content.h"
#include "content/publisher_services.h"
#include "engine/canvas/canvas_system.h"
#include "platform/ad_mediation.h"
#include "platform/analytics.h"
#include "platform/canvas.h"
#include "platform/log.h"
#include "publisher/publisher_fixture.h"

namespace {

class GameStart : public PublisherTest {
protected:
    // Inactive objects are passed over, so a hidden object of the same name does not mask the
    // active one; null when nothing matches.
    SceneObject* Find(const std::string& name) {
        SceneObject* found = nullptr;
        SceneObject::ForEachLoadedObject([&](SceneObject& o) {
            if (!found && o.Name() == name && o.ActiveInHierarchy()) found = &o;
        });
        return found;
    }
    bool Drawn(SceneObject* object) {
        // A name that Find did not match arrives here as null and counts as not drawn, so the test
        // fails on its expectation instead of dereferencing null.
        if (!object) return false;
        CanvasSystem::Get().BuildDrawList();
        // Drawn when any graphic of it or its children is in this frame's draw list.
        for (const auto& item : CanvasSystem::Get().DrawList().items) {
            for (Graphic* g : object->GetComponentsInChildren<Graphic>()) {
                if (item.element == g->InstanceId()) return true;
            }
        }
        return false;
    }
};

TEST_F(GameStart, FirstRunOfTheGameShowsTheConsentFormTheBannerAndThePrivacyButton) {
    StoredSettings::Reopen();
    Engine& engine = StartRun();
    RegisterContent();
    StartPublisherServices();
    LogCapture log;
    engine.LoadSceneNow(StartSceneName());
    engine.RunSeconds(2.0);
    EXPECT_TRUE(log.Contains("SHOWING CONSENT PROMPT", LogLevel::Warning));
    EXPECT_TRUE(Drawn(Find("ConsentForm")));
    EXPECT_TRUE(Drawn(Find("PrivacyButton")));
    EXPECT_TRUE(Drawn(Find("Ad BANNER unit-3")));
}

// Presses one key for one frame.
class KeyPress : public InputSource {
public:
    Key key = Key::Unknown;
    void Poll(long long, std::vector<InputEvent>& out) override {
        // With key set to W, the first poll sends KeyDown and sets held_, the second sends KeyUp
        // and clears both fields, and the third sends nothing until key is set again.
        if (key == Key::Unknown) return;
        InputEvent down{InputEvent::Type::KeyDown};
        down.key = key;
        out.push_back(down);
        if (!held_) {
            held_ = true;
            return;
        }
        InputEvent up{InputEvent::Type::KeyUp};
        up.key = key;
        out.back() = up;
        key = Key::Unknown;
        held_ = false;
    }

private:
    bool held_ = false;
};

TEST_F(GameStart, APlayedLevelLeavesItsStartAndItsEndInTheRecordsOnlyWhereNoConsentIsOwed) {
    struct Case {
        const char* name;
        const char* rules;
        bool answeredYesEarlier;
        bool recorded;
    } cases[] = {
        {"rules do not apply", "doesNotApply", false, true},
        {"rules apply, consent given in an earlier run", "applies", true, true},
        {"rules apply, the form not answered yet", "applies", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Records and consent left by the case before would add to the event count or answer for
        // the player.
        std::filesystem::remove(Files::Join(folder_, "analytics.jsonl"));
        std::filesystem::remove(Files::Join(folder_, services::kConsentFileName));
        StoredSettings::DeleteAll();   // each case starts at level 1
        WriteSettings({{"ads", {{"consentDialogState", c.rules}}}});
        if (c.answeredYesEarlier) {
            StartRun();
            AdMediation::SetHasUserConsent(true);
            Analytics::SetEnabledEventSubmission(true);
        }
        StoredSettings::Reopen();
        Engine& engine = StartRun();
        engine.SetDebugControls(true);
        RegisterContent();
        StartPublisherServices();
        KeyPress keys;
        engine.AddInputSource(&keys);
        engine.LoadSceneNow("Main");
        engine.RunSeconds(1.0);
        keys.key = Key::W;  // the debug key that wins the level at once
        engine.RunSeconds(1.0);
        // keys lives only for this pass of the loop and the engine was given its address, so it is
        // taken out before it goes out of scope.
        engine.RemoveInputSource(&keys);

        std::vector<nlohmann::json> events;
        for (auto& r : Calls("analytics.jsonl", "progressionEvent")) events.push_back(r["args"]);
        // A case without events ends its run here, since the comparisons below index into the
        // list.
        if (!c.recorded) {
            EXPECT_TRUE(events.empty()) << events.size() << " events before the answer";
            EndRun();
            continue;
        }
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0], (nlohmann::json{{"status", "Start"}, {"progression01", "1"}}));
        EXPECT_EQ(events[1], (nlohmann::json{{"status", "Complete"}, {"progression01", "1"}, {"score", 0}}));
        EndRun();
    }
}

}  // namespace
