// A trailing car: its own parts and index, its links to the car ahead and behind; it fills one
// part per pickup passed to the chain and removes itself when its last part is knocked off.
#pragma once

#include <vector>

#include "assembly/ICarCompositor.h"
#include "platform/scene_object.h"
#include "platform/templates.h"

class CarCompositor;
class CarDecompositor;
class ParticleEffect;

class NextCarCompositor : public Behaviour, public ICarCompositor {
public:
    void EnablePart(CarDecompositor* mainDecompositor, CarCompositor* mainCompositor);
    void CheckIfCarFullDecomposed() override;
    Template GetPartVfxDestoyPrefab() override { return _vfxPartDestroyPrefab; }

    CarCompositor* MainCarCompositor() const { return _mainCarCompositor.Get(); }
    void SetMainCarCompositor(CarCompositor* value);
    Template NextCarPrefab() const { return _nextCarPrefab; }
    void SetNextCarPrefab(Template value) { _nextCarPrefab = value; }
    NextCarCompositor* PreviousCarNextCompositor() const { return _previousCarNextCompositor.Get(); }
    void SetPreviousCarNextCompositor(NextCarCompositor* value) { _previousCarNextCompositor = value; }
    bool NeedToEnableParts() const { return _needToEnableParts; }
    void SetNeedToEnableParts(bool value) { _needToEnableParts = value; }

    int Index() const { return _index; }
    SceneObject* NextCar() const { return _nextCar.Get(); }
    const std::vector<Ref<SceneObject>>& CarParts() const { return _carParts; }

    // Set by the trailing car's template.
    Ref<ParticleEffect> _vfxMainOnDestroy;
    Template _vfxPartDestroyPrefab;
    std::vector<Ref<SceneObject>> _carParts;

protected:
    void OnCreate() override;

private:
    void CreateNextCar();

    Template _nextCarPrefab;
    Ref<NextCarCompositor> _previousCarNextCompositor;
    Ref<SceneObject> _nextCar;
    int _index = 0;
    Ref<CarCompositor> _mainCarCompositor;
    bool _needToEnableParts = true;
};
