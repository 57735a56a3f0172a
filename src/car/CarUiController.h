// Fills the HUD's level progress bar by the main car's distance to the finish.
#pragma once

#include "platform/scene_object.h"

class CarMovement;

class CarUiController : public Behaviour {
protected:
    void OnStart() override;
    void OnFrame() override;

private:
    Ref<Transform> _finishTransform;
    float _startDistance = 0;
    float _currentDistance = 0;
    Ref<CarMovement> _carMovement;
};
