// Small helpers the benchmark programs share.
#pragma once

#include <algorithm>
#include <vector>

// The middle sample: one noisy moment on a busy machine does not move it.
inline double Median(std::vector<double> samples) {
    if (samples.empty()) return 0.0;
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}
