/*
 * Answers time queries from the current engine's clock, looked up anew on each call, so nothing is
 * cached here. During a physics step both delta calls return the fixed step, which lets the same
 * code run in either kind of update.
 */
#include "platform/time.h"

#include "engine/engine.h"

namespace {
Engine::Clock& C() { return Engine::Current().GetClock(); }
}  // namespace

float Time::DeltaTime() { return C().inPhysicsStep ? kPhysicsStep : C().delta; }
float Time::UnscaledDeltaTime() { return C().inPhysicsStep ? kPhysicsStep : C().unscaledDelta; }
float Time::PhysicsDeltaTime() { return kPhysicsStep; }
float Time::UnscaledPhysicsDeltaTime() { return kPhysicsStep; }
// Narrowed to float, so small steps get lost as the time grows; GameTimeExact keeps them.
float Time::GameTime() { return static_cast<float>(C().gameTime); }
double Time::GameTimeExact() { return C().gameTime; }
float Time::UnscaledTime() { return static_cast<float>(C().unscaledTime); }
float Time::TimeSinceLevelLoad() { return static_cast<float>(C().sinceLevelLoad); }
float Time::TimeScale() { return C().timeScale; }
void Time::SetTimeScale(float scale) {
    // A refused scale is dropped, not clamped: 150 leaves the old one in force, while 0 and 100
    // are accepted.
    if (!(scale >= 0.0f) || scale > 100.0f) return;  // NaN and negatives would run time backwards
    C().timeScale = scale;
}
long long Time::FrameCount() { return C().frame; }
int Time::TargetFrameRate() { return C().targetFrameRate; }
void Time::SetTargetFrameRate(int framesPerSecond) { C().targetFrameRate = framesPerSecond; }
bool Time::InPhysicsStep() { return C().inPhysicsStep; }
