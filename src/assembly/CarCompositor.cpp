/*
 * Fills the main car part by part, then feeds a chain of trailing cars. Each part switched on here
 * is also handed to the decompositor, whose list decides what a knock removes. Once the index
 * reaches the end of the part list, parts go to the current trailing car's compositor, and a first
 * trailing car is made if there is none.
 */
#include "assembly/CarCompositor.h"

#include "assembly/CarDecompositor.h"
#include "assembly/CarPart.h"
#include "assembly/CharacterSpawner.h"
#include "assembly/NextCarCompositor.h"
#include "assembly/NextCarMovement.h"
#include "car/CameraController.h"
#include "platform/application.h"
#include "platform/input.h"

void CarCompositor::SetAppropriateNextCarCompositor(NextCarCompositor* value) { _appropriateNextCarCompositor = value; }

void CarCompositor::OnCreate() {
    for (auto& part : _carParts) {
        if (!part) continue;
        if (auto* carPart = part->GetComponent<CarPart>()) carPart->SetupPart(this);
    }
}

void CarCompositor::OnFrame() {
    if (!_isMainCar || !Application::DebugControls()) return;
    if (Input::KeyPressed(Key::K)) EnablePart();
    if (Input::KeyPressed(Key::L)) ComposeNextCar();
}

void CarCompositor::EnablePart() {
    if (_howMuchPartsWillBeOppenedByWheel <= 0) return;
    for (int i = 0; i < _howMuchPartsWillBeOppenedByWheel; ++i) {
        // A full car passes on one call and stops, whatever is left of the loop. With 7 parts, an
        // index of 6 and 2 per pickup, the first pass switches on part 6 and the second calls
        // ComposeNextCar.
        if (_index >= static_cast<int>(_carParts.size())) {
            ComposeNextCar();
            return;
        }
        SceneObject* part = _carParts[static_cast<size_t>(_index)].Get();
        if (!part) return;
        part->SetActive(true);
        if (part->GetComponent<CharacterSpawner>()) _totalCaharcters += 1;
        _decompositor->AddPartToList(part);
        // The index is the next part to switch on; CheckIfCarFullDecomposed lowers it by one, so
        // that slot is filled again.
        _index += 1;
    }
}

void CarCompositor::ComposeNextCar() {
    // A first trailing car that is being removed this frame counts as gone, so the part goes
    // to a new first car instead of a car about to vanish.
    if (!_nextCar || _nextCar->IsPendingRemoval()) {
        // Counted before the car is made, since CreateNextCar puts the number in its name: from 0,
        // the first becomes "NextCar 1".
        _nextCarsCount += 1;
        CreateNextCar();
        if (!_nextCar) return;
        auto* next = _nextCar->GetComponent<NextCarCompositor>();
        next->SetMainCarCompositor(this);
        next->SetNextCarPrefab(_nextCarPrefab);
        _appropriateNextCarCompositor = next;
        if (_cameraController) _cameraController->IncreaseOffsets();
    }
    // This may be another car than _nextCar, because SetAppropriateNextCarCompositor can move the
    // target.
    NextCarCompositor* target = _appropriateNextCarCompositor.Get();
    if (!target || target->IsPendingRemoval()) return;
    target->EnablePart(_decompositor.Get(), this);
}

void CarCompositor::CreateNextCar() {
    Transform& me = GetTransform();
    Vec3 p = me.Position();
    SceneObject* car = Instantiate(_nextCarPrefab, Vec3(p.x, p.y, p.z - 2.4f), math::Euler(0, 0, 0));
    if (!car) return;
    _nextCar = car;
    car->SetName("NextCar " + std::to_string(_nextCarsCount));
    car->GetTransform().SetParent(me.Parent(), true);
    if (auto* movement = car->GetComponent<NextCarMovement>()) movement->CalculateTargetPos(&me);
}

void CarCompositor::IncreaseCameraPosition() {
    if (_cameraController) _cameraController->IncreaseOffsets();
}

void CarCompositor::DecreaseCameraPosition() {
    if (_cameraController) _cameraController->DecreaseOffsets();
}

void CarCompositor::ReturnCameraOffsets() {
    if (_cameraController) _cameraController->ReturnOffSets();
}
