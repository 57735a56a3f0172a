/*
 * Turns an enumeration value into its state name for the animator; without an animator both calls
 * do nothing.
 */
#include "track/AnimatorController.h"

#include "platform/animation.h"
#include "toolkit/REnum.h"

void AnimatorController::Play(Animations anim) {
    if (Animator* animator = _anim.Get()) animator->Play(REnum::Name(anim), 0);
}

void AnimatorController::SetInt(const std::string& name, int value) {
    if (Animator* animator = _anim.Get()) animator->SetInteger(name, value);
}
