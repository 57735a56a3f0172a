#include "car/CarUiController.h"

#include "car/CarMovement.h"
#include "ui/InGameUI.h"
#include "ui/UIcontroller.h"

void CarUiController::OnStart() {
    _carMovement = GetComponent<CarMovement>();
    SceneObject* finish = SceneObject::FindWithTag("Finish");
    if (!finish) return;
    _finishTransform = &finish->GetTransform();
    _startDistance = math::Distance(GetTransform().Position(), _finishTransform->Position());
}

void CarUiController::OnFrame() {
    // A level without a finish, or with the car standing on it, has no progress to show.
    if (!_carMovement || !_carMovement->Interactable() || !_finishTransform || _startDistance <= 0) return;
    _currentDistance = math::Distance(GetTransform().Position(), _finishTransform->Position());
    UIcontroller* ui = UIcontroller::Instance();
    if (!ui || !ui->InGameUI()) return;
    ui->InGameUI()->Progressbar()->SetValue(1.0f - _currentDistance / _startDistance);
}
