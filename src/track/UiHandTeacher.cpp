/*
 * Swings the hand endlessly between its starting local x and the opposite value, 120 and -120 say,
 * until a press destroys it.
 */
#include "track/UiHandTeacher.h"

#include "platform/input.h"
#include "platform/tween.h"

void UiHandTeacher::OnStart() {
    Transform& t = GetTransform();
    float x0 = t.LocalPosition().x;
    Tween::LocalMoveX(t, -x0, 0.65f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
}

void UiHandTeacher::OnFrame() {
    if (Input::PointerPressed()) Destroy(&Owner());
}
