// The end of a level: stops the main car on the platform, sets the chain's passengers out on
// the pedestal one by one, a diamond each, and wins the level two seconds after the last one.
#pragma once

#include <vector>

#include "platform/routine.h"
#include "platform/scene_object.h"
#include "platform/templates.h"

class CarCompositor;
class TextLabel;

class Finish : public Behaviour {
public:
    void UpdateDiaamondsCount();
    bool SequenceStarted() const { return _sequenceStarted; }

    // Set by the finish's template.
    Ref<Transform> _ploshadkaTranform;
    Ref<Transform> _pedestalParentTr;
    Ref<TextLabel> _diamondsCount;
    Ref<SceneObject> _diamondsCanvas;
    std::vector<Template> _characterPrefab;

protected:
    void OnStart() override;
    void OnTriggerContact(Collider& other) override;

private:
    Routine SpawnCharactersCourutine();
    void SpawnCharacter();

    Ref<CarCompositor> _carCompos;
    bool _sequenceStarted = false;
};
