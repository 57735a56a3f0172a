#include "content/placeholder_scene.h"

#include "platform/log.h"
#include "platform/scene_object.h"
#include "platform/scenes.h"
#include "platform/text.h"
#include "platform/time.h"

namespace {
// Turns its object and reports once a second, so a headless run shows life in the log.
class Spinner : public Behaviour {
protected:
    void OnStart() override { Log::Info("Placeholder scene started"); }
    void OnFrame() override {
        GetTransform().SetEulerAngles({0, Time::GameTime() * 90.0f, 0});
        if (Time::FrameCount() % 60 == 0) {
            Log::Debug("spinner yaw " + FloatToText(GetTransform().EulerAngles().y));
        }
    }
};
}  // namespace

void RegisterPlaceholderScene() {
    Scenes::Register("Placeholder", [](Scene& scene) {
        SceneObject* cube = scene.CreateObject("Cube");
        cube->AddComponent<Spinner>();
    });
}
