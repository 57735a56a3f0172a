/*
 * Builds a small level in code and registers it for level names that have no scene. The car moves
 * itself on physics steps, while the progress bar and the camera follow its position on frames.
 * Both sides meet in the car's transform, and `kFinishZ` ties the road, the finish strip, the bar
 * and the win test together.
 */
#include "content/placeholder_level.h"

#include "flow/GameMonitor.h"
#include "platform/mesh_builder.h"
#include "platform/rendering.h"
#include "platform/scene_object.h"
#include "platform/scenes.h"
#include "ui/InGameUI.h"
#include "ui/UIcontroller.h"

namespace {
constexpr float kFinishZ = 60.0f;

// Drives 0.2 units per physics step until the finish, fills the HUD's bar, and wins there.
class PlaceholderCar : public Behaviour {
protected:
    void OnPhysicsStep() override {
        GameMonitor* monitor = GameMonitor::Instance();
        // Standing still once the game has ended, by whatever cause, keeps a late arrival from
        // reporting a win.
        if (!monitor || monitor->IsGameEnded() || arrived_) return;
        Transform& t = GetTransform();
        t.SetPosition(t.Position() + Vec3(0, 0, 0.2f));
        // From z = 0 at 0.2 a step, the finish at 60 is about 300 physics steps away.
        if (t.Position().z >= kFinishZ) {
            // Set before the win is reported, so later steps return early and `Win` is called
            // once.
            arrived_ = true;
            monitor->Win();
        }
    }
    void OnFrame() override {
        UIcontroller* ui = UIcontroller::Instance();
        if (!ui || !ui->InGameUI() || arrived_) return;
        // The share of the way covered: z = 15 gives 15 / 60 = 0.25.
        if (Slider* bar = ui->InGameUI()->Progressbar()) bar->SetValue(GetTransform().Position().z / kFinishZ);
    }

private:
    bool arrived_ = false;
};

// Keeps the camera behind and above the car.
class PlaceholderFollow : public Behaviour {
public:
    explicit PlaceholderFollow(Transform* target) : target_(target) {}

protected:
    void OnFrame() override {
        if (!target_) return;
        Vec3 car = target_->Position();
        GetTransform().SetPosition(car + Vec3(0, 5.5f, -8.0f));
        // Aim after moving, because the view direction depends on the camera's new position.
        GetTransform().LookAt(car + Vec3(0, 0, 4));
    }

private:
    Ref<Transform> target_;
};

void BuildPlaceholderLevel(Scene& scene) {
    SceneObject* root = scene.CreateObject("Level");

    SceneObject* road = SceneObject::Create("Road", &root->GetTransform());
    // The box is centred, so its top lies at y = 0 and its 90 units of length run from z = -15 to
    // 75, past both start and finish.
    road->GetTransform().SetPosition({0, -0.05f, kFinishZ * 0.5f});
    road->AddComponent<MeshHolder>(MeshBuilder::MakeBox({4.4f, 0.1f, kFinishZ + 30}, Color::Hex(0x5a5f73)));
    road->AddComponent<MeshRenderer>(Color::Hex(0xffffff));

    SceneObject* finish = SceneObject::Create("Finish", &root->GetTransform());
    finish->SetTag("Finish");
    finish->GetTransform().SetPosition({0, 0.05f, kFinishZ});
    finish->AddComponent<MeshHolder>(MeshBuilder::MakeBox({4.4f, 0.1f, 1.5f}, Color::Hex(0xffffff)));
    finish->AddComponent<MeshRenderer>(Color::Hex(0xffffff));

    SceneObject* car = SceneObject::Create("PlaceholderCar", &root->GetTransform());
    car->GetTransform().SetPosition({0, 0.4f, 0});
    car->AddComponent<MeshHolder>(MeshBuilder::MakeBox({1.2f, 0.7f, 2.2f}, Color::Hex(0xef476f)));
    car->AddComponent<MeshRenderer>(Color::Hex(0xffffff));
    car->AddComponent<PlaceholderCar>();

    SceneObject* camera = SceneObject::Create("Main Camera", &root->GetTransform());
    camera->SetTag("MainCamera");
    camera->AddComponent<Camera>();
    camera->AddComponent<PlaceholderFollow>(&car->GetTransform());
    // A sensible view before `PlaceholderFollow` first runs, with the same offsets taken from the
    // ground instead of the car.
    camera->GetTransform().SetPosition({0, 5.5f, -8});
    camera->GetTransform().LookAt(Vec3(0, 0, 4));

    SceneObject* sun = SceneObject::Create("Sun", &root->GetTransform());
    sun->GetTransform().SetEulerAngles({50, 30, 0});
    sun->AddComponent<DirectionalLight>();
}
}  // namespace

void RegisterPlaceholderLevels(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        // A name already taken keeps its scene, so real levels have to be registered before this
        // call.
        if (!Scenes::IsRegistered(name)) Scenes::Register(name, BuildPlaceholderLevel);
    }
}
