// Calls back on behalf of a behaviour after a number of physics steps or seconds of game time.
// The wait is a routine of that behaviour, so it ends silently with it.
#pragma once

#include <functional>

#include "platform/routine.h"

class Behaviour;

class ClassDelay {
public:
    ClassDelay() = delete;

    using CallBack = std::function<void()>;

    // Counts physics steps, not rendered frames; with 0 or fewer the call is made before returning.
    static RoutineHandle DelayFramesCallBack(Behaviour* behavior, int delayFrames, CallBack callBack);
    // Scaled time: a paused game holds the wait. Always waits until a later frame at least.
    static RoutineHandle DelaySecondCallBack(Behaviour* behavior, float delaySecond, CallBack callBack);
};
