// An engine with an empty scene on a temporary data folder, for the publisher layer's managers.
#pragma once

#include "engine/services/ad_mediation_service.h"
#include "platform/scenes.h"
#include "platform/stored_settings.h"
#include "services/service_fixture.h"

class PublisherTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        StoredSettings::Reopen();
    }
    void TearDown() override {
        EndRun();
        StoredSettings::Reopen();
        ServiceTest::TearDown();
    }

    // A new run with quick service delays, in an empty scene.
    Engine& StartScene(nlohmann::json ads = nlohmann::json::object(), nlohmann::json analytics = nlohmann::json::object()) {
        nlohmann::json settings = {{"initializeDelay", 0.1}, {"loadDelay", 0.1}, {"adDuration", 1.0}, {"headlessOutcome", "countdown"}};
        if (ads.is_object()) settings.update(ads);
        nlohmann::json analyticsSettings = {{"remoteConfigsDelay", 0.2}};
        if (analytics.is_object()) analyticsSettings.update(analytics);
        WriteSettings({{"ads", settings}, {"analytics", analyticsSettings}});
        StoredSettings::Reopen();
        Engine& engine = StartRun();
        Scenes::Register("PublisherTest", [](Scene&) {});
        Scenes::Register("OtherScene", [](Scene&) {});
        engine.LoadSceneNow("PublisherTest");
        return engine;
    }
};
