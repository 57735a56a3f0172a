/*
 * Fills a trailing car one part at a time and lets the chain grow and shrink at its end. A full
 * car that is offered another part creates a car behind it, which becomes the main compositor's
 * new target. A car that loses its last part hands that role back to the car ahead and removes
 * itself. The car count and camera steps go through the main compositor, so it must be set before
 * parts arrive.
 */
#include "assembly/NextCarCompositor.h"

#include "assembly/CarCompositor.h"
#include "assembly/CarDecompositor.h"
#include "assembly/CarPart.h"
#include "assembly/CharacterSpawner.h"
#include "assembly/NextCarMovement.h"
#include "platform/effects.h"
#include "platform/log.h"

void NextCarCompositor::SetMainCarCompositor(CarCompositor* value) { _mainCarCompositor = value; }

void NextCarCompositor::OnCreate() {
    for (auto& part : _carParts) {
        if (!part) continue;
        if (auto* carPart = part->GetComponent<CarPart>()) carPart->SetupPart(this);
    }
}

void NextCarCompositor::EnablePart(CarDecompositor* mainDecompositor, CarCompositor* mainCompositor) {
    if (!_needToEnableParts) return;
    bool complete = _index >= static_cast<int>(_carParts.size());
    // A car behind that is being removed this frame counts as gone: the part starts a new car.
    bool hasCarBehind = _nextCar && !_nextCar->IsPendingRemoval();
    // This pickup only creates the car and switches nothing on. With four parts, the fifth call
    // creates the new car and the sixth reaches its first part.
    if (complete && !hasCarBehind) {
        Log::Info(Owner().Name() + " creates new nextCar");
        _mainCarCompositor->IncreaseNextCarCount(1);
        CreateNextCar();
        // Stays off until the car behind is removed, which turns it on again.
        _needToEnableParts = false;
        return;
    }
    if (complete) return;
    SceneObject* part = _carParts[static_cast<size_t>(_index)].Get();
    if (!part) return;
    part->SetActive(true);
    if (part->GetComponent<CharacterSpawner>()) mainCompositor->SetTotalCaharcters(mainCompositor->TotalCaharcters() + 1);
    mainDecompositor->AddPartToList(part);
    _index += 1;
}

void NextCarCompositor::CreateNextCar() {
    CarCompositor* main = _mainCarCompositor.Get();
    main->IncreaseCameraPosition();
    Transform& me = GetTransform();
    Vec3 p = me.Position();
    SceneObject* car = Instantiate(_nextCarPrefab, Vec3(p.x, p.y, p.z - main->NextCarSpawnOffsetZ()), math::Euler(0, 0, 0));
    if (!car) return;
    _nextCar = car;
    car->SetName("NextCar " + std::to_string(main->NextCarsCount()));
    car->GetTransform().SetParent(me.Parent(), true);
    if (auto* movement = car->GetComponent<NextCarMovement>()) movement->CalculateTargetPos(&me);
    auto* next = car->GetComponent<NextCarCompositor>();
    next->SetMainCarCompositor(main);
    next->SetNextCarPrefab(_nextCarPrefab);
    // Lets the new car hand the target back when it empties; the first trailing car has no such
    // link.
    next->SetPreviousCarNextCompositor(this);
    main->SetAppropriateNextCarCompositor(next);
}

void NextCarCompositor::CheckIfCarFullDecomposed() {
    _index -= 1;
    // The knocked-off part was switched off before this call, so it no longer counts as active.
    for (auto& part : _carParts) {
        if (part && part->ActiveSelf()) return;
    }
    // Keeps one car's removal from being counted twice.
    if (IsPendingRemoval()) return;
    CarCompositor* main = _mainCarCompositor.Get();
    if (NextCarCompositor* ahead = _previousCarNextCompositor.Get()) {
        if (main) main->SetAppropriateNextCarCompositor(ahead);
        ahead->SetNeedToEnableParts(true);
    }
    if (main) {
        main->IncreaseNextCarCount(-1);
        main->DecreaseCameraPosition();
    }
    if (ParticleEffect* burst = _vfxMainOnDestroy.Get()) {
        // Detached from the car so that the burst can play on after the car is gone.
        burst->GetTransform().SetParent(nullptr, true);
        burst->Play();
        Destroy(&burst->Owner(), 2.0f);
    }
    Destroy(&Owner());
}
