#include <gtest/gtest.h>

#include "content/content.h"
#include "content/publisher_services.h"
#include "engine/canvas/canvas_system.h"
#include "platform/canvas.h"
#include "platform/log.h"
#include "publisher/publisher_fixture.h"

namespace {

class GameStart : public PublisherTest {
protected:
    SceneObject* Find(const std::string& name) {
        SceneObject* found = nullptr;
        SceneObject::ForEachLoadedObject([&](SceneObject& o) {
            if (!found && o.Name() == name && o.ActiveInHierarchy()) found = &o;
        });
        return found;
    }
    bool Drawn(SceneObject* object) {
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

}  // namespace
