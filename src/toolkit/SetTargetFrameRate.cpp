/*
 * Sets the target once at creation, with no per-frame work.
 */
#include "toolkit/SetTargetFrameRate.h"

#include "platform/time.h"

void SetTargetFrameRate::OnCreate() { Time::SetTargetFrameRate(60); }
