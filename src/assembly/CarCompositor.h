// The main car's parts: switches them on in their fixed order as road parts are picked up,
// and once the car is complete passes parts to the chain of trailing cars behind it.
#pragma once

#include <vector>

#include "assembly/ICarCompositor.h"
#include "platform/scene_object.h"
#include "platform/templates.h"

class CameraController;
class CarDecompositor;
class NextCarCompositor;

class CarCompositor : public Behaviour, public ICarCompositor {
public:
    void EnablePart();
    void IncreaseNextCarCount(int amount) { _nextCarsCount += amount; }
    void IncreaseCameraPosition();
    void DecreaseCameraPosition();
    void ReturnCameraOffsets();

    void CheckIfCarFullDecomposed() override { _index -= 1; }
    Template GetPartVfxDestoyPrefab() override { return _vfxPartDestroyPrefab; }

    NextCarCompositor* AppropriateNextCarCompositor() const { return _appropriateNextCarCompositor.Get(); }
    void SetAppropriateNextCarCompositor(NextCarCompositor* value);
    float NextCarSpawnOffsetZ() const { return _nextCarSpawnOffsetZ; }
    int TotalCaharcters() const { return _totalCaharcters; }
    void SetTotalCaharcters(int value) { _totalCaharcters = value; }
    CarDecompositor* Decompositor() const { return _decompositor.Get(); }
    int NextCarsCount() const { return _nextCarsCount; }

    // Read by tests and the autopilot: how far the main car is filled.
    int Index() const { return _index; }
    const std::vector<Ref<SceneObject>>& CarParts() const { return _carParts; }

    // Set by the level's scene builder.
    Template _nextCarPrefab;
    Template _vfxPartDestroyPrefab;
    bool _isMainCar = false;
    Ref<CameraController> _cameraController;
    Ref<CarDecompositor> _decompositor;
    std::vector<Ref<SceneObject>> _carParts;

protected:
    void OnCreate() override;
    void OnFrame() override;

private:
    void ComposeNextCar();
    void CreateNextCar();

    float _nextCarSpawnOffsetZ = -2.4f;
    Ref<NextCarCompositor> _appropriateNextCarCompositor;
    Ref<SceneObject> _nextCar;
    int _index = 0;
    int _howMuchPartsWillBeOppenedByWheel = 2;
    int _totalCaharcters = 0;
    int _nextCarsCount = 0;
};
