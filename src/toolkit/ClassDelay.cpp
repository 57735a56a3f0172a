/*
 * Each public call starts a coroutine on the given behaviour, which waits and then hands over to
 * one shared check before calling back.
 */
#include "toolkit/ClassDelay.h"

#include "platform/scene_object.h"

namespace {
void CallIfOwnerLives(const Ref<SceneObject>& owner, const ClassDelay::CallBack& callBack) {
    // The owner is tested after the wait, since it may have gone meanwhile; an empty callback
    // would throw if called.
    if (owner && callBack) callBack();
}

// Parameters are taken by value so that the suspended coroutine keeps its own copies after the
// caller has returned.
Routine DelayPhysicsSteps(Ref<SceneObject> owner, int delayFrames, ClassDelay::CallBack callBack) {
    for (int i = 0; i < delayFrames; ++i) co_await WaitPhysicsStep();
    CallIfOwnerLives(owner, callBack);
}

Routine DelaySeconds(Ref<SceneObject> owner, float delaySecond, ClassDelay::CallBack callBack) {
    co_await WaitSeconds(delaySecond);
    CallIfOwnerLives(owner, callBack);
}
}  // namespace

RoutineHandle ClassDelay::DelayFramesCallBack(Behaviour* behavior, int delayFrames, CallBack callBack) {
    return behavior->StartRoutine(DelayPhysicsSteps(&behavior->Owner(), delayFrames, std::move(callBack)));
}

RoutineHandle ClassDelay::DelaySecondCallBack(Behaviour* behavior, float delaySecond, CallBack callBack) {
    return behavior->StartRoutine(DelaySeconds(&behavior->Owner(), delaySecond, std::move(callBack)));
}
