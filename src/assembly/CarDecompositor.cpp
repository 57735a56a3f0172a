/*
 * Takes the newest part off the chain at each knock, working from the back of one list. When no
 * living part is left, the knock throws the car and fails the level instead.
 */
#include "assembly/CarDecompositor.h"

#include "assembly/CarCompositor.h"
#include "assembly/CarPart.h"
#include "assembly/CharacterSpawner.h"
#include "flow/GameMonitor.h"
#include "platform/application.h"
#include "platform/input.h"
#include "platform/physics.h"

void CarDecompositor::OnFrame() {
    if (Application::DebugControls() && Input::KeyPressed(Key::D)) DecomposeAppropriatePart();
}

void CarDecompositor::DecomposeAppropriatePart() {
    // Entries whose part went with a removed trailing car are stale: drop them first, so a
    // knock always reaches a part that is still there.
    while (!_allOpennedPartsFromAllCar.empty() && !_allOpennedPartsFromAllCar.back()) {
        _allOpennedPartsFromAllCar.pop_back();
    }
    if (_allOpennedPartsFromAllCar.empty()) {
        ThrowCar();
        return;
    }
    SceneObject* part = _allOpennedPartsFromAllCar.back().Get();
    if (part->GetComponent<CharacterSpawner>()) {
        // The count of characters went up when EnablePart switched this part on, so it comes down
        // here.
        if (auto* compositor = GetComponent<CarCompositor>()) {
            compositor->SetTotalCaharcters(compositor->TotalCaharcters() - 1);
        }
    }
    _allOpennedPartsFromAllCar.pop_back();
    if (auto* carPart = part->GetComponent<CarPart>()) carPart->Decompose();
}

void CarDecompositor::ThrowCar() {
    if (auto* body = GetComponent<RigidBody>()) {
        body->SetIsKinematic(false);
        body->SetConstraints(RigidBodyConstraints::None);
        // The two pushes add up to an impulse of (0, 3, 2), up and forward.
        body->AddForce(Vec3(0, 1, 0) * 3.0f + Vec3(0, 0, 1) * 2.0f, ForceMode::Impulse);
    }
    if (auto* collider = GetComponent<Collider>()) collider->SetIsTrigger(false);
    if (GameMonitor* monitor = GameMonitor::Instance()) monitor->Fail();
}
