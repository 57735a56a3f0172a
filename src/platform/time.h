// The engine's clocks. Inside a physics step DeltaTime() is the step length.
#pragma once

class Time {
public:
    static constexpr float kPhysicsStep = 0.02f;
    static constexpr float kMaxFrameDelta = 1.0f / 3.0f;

    static float DeltaTime();          // scaled; the physics step inside a physics step
    static float UnscaledDeltaTime();
    static float PhysicsDeltaTime();   // scaled and unscaled alike: 0.02
    static float UnscaledPhysicsDeltaTime();
    static float GameTime();           // scaled seconds since start
    static double GameTimeExact();
    static float UnscaledTime();
    static float TimeSinceLevelLoad(); // scaled, reset by single-mode loads only
    static float TimeScale();
    static void SetTimeScale(float scale);
    static long long FrameCount();
    static int TargetFrameRate();
    static void SetTargetFrameRate(int framesPerSecond);
    static bool InPhysicsStep();
};
