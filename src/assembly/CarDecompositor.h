// Every switched-on part of the whole chain, oldest first: obstacles knock the newest one off,
// and an empty main car is thrown and the level lost.
#pragma once

#include <vector>

#include "platform/scene_object.h"

class CarDecompositor : public Behaviour {
public:
    void AddPartToList(SceneObject* part) { _allOpennedPartsFromAllCar.emplace_back(part); }
    void DecomposeAppropriatePart();

    std::vector<Ref<SceneObject>>& AllOpennedPartsFromAllCar() { return _allOpennedPartsFromAllCar; }
    // The parts still there: a part removed some other way than by a knock leaves a Ref that
    // reads as none in the list.
    int SwitchedOnPartCount() const {
        int count = 0;
        for (const Ref<SceneObject>& part : _allOpennedPartsFromAllCar) count += part ? 1 : 0;
        return count;
    }
    void SetAllOpennedPartsFromAllCar(std::vector<Ref<SceneObject>> parts) {
        _allOpennedPartsFromAllCar = std::move(parts);
    }

protected:
    void OnFrame() override;

private:
    void ThrowCar();

    std::vector<Ref<SceneObject>> _allOpennedPartsFromAllCar;
};
