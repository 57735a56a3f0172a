#include "engine/frame_pacer.h"

#include <algorithm>
#include <cmath>

#include "platform/time.h"

namespace {
// Refresh rates of the displays people play on, and the halves a busy machine falls back to.
constexpr double kRefreshRates[] = {240, 165, 144, 120, 90, 75, 60, 50, 30};
// How near a period a time must be to be taken as that period: below the gap between any two.
constexpr double kSnap = 0.04;
}  // namespace

double FramePacer::Next(double measured) {
    if (!(measured >= 0)) measured = 0;
    measured = std::min(measured, static_cast<double>(Time::kMaxFrameDelta));
    recent_[next_] = measured;
    next_ = (next_ + 1) % kWindow;
    count_ = std::min(count_ + 1, kWindow);
    double mean = 0;
    for (int i = 0; i < count_; ++i) mean += recent_[i];
    mean /= count_;
    for (double rate : kRefreshRates) {
        double period = 1.0 / rate;
        if (std::abs(mean - period) <= kSnap * period) return period;
    }
    return mean;
}
