// Turns the wall clock's frame times into the steady ones a window's game runs on. A time close
// to a common display period is that period, so vsync's jitter never shows as uneven motion;
// otherwise it is the mean of the last few frames, so one late frame is paid back over the next
// few instead of making the next picture jump. Time is kept: over the window the paced times
// add up to about the measured ones. Never above the engine's frame cap.
#pragma once

#include <array>

class FramePacer {
public:
    double Next(double measured);

private:
    static constexpr int kWindow = 4;
    std::array<double, kWindow> recent_{};
    int count_ = 0;
    int next_ = 0;
};
