// The window's frame times as the game gets them: a display's period however the clock jitters,
// and a late frame paid back over the next few rather than in one jump.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "engine/frame_pacer.h"
#include "platform/time.h"

namespace {

TEST(FramePacer, AJitteringClockGivesTheDisplaysOwnPeriod) {
    struct Case {
        double hz;
        double jitter;  // each frame early or late by this share of the period
    } cases[] = {{60, 0.03}, {90, 0.02}, {120, 0.03}, {144, 0.02}, {240, 0.02}};
    for (const Case& c : cases) {
        FramePacer pacer;
        const double period = 1.0 / c.hz;
        for (int frame = 0; frame < 40; ++frame) {
            double measured = period * (1 + (frame % 2 ? c.jitter : -c.jitter));
            EXPECT_DOUBLE_EQ(pacer.Next(measured), period) << c.hz << " Hz, frame " << frame;
        }
    }
}

TEST(FramePacer, ALateFrameIsPaidBackOverTheNextFewWithinTheCap) {
    FramePacer pacer;
    std::vector<double> measured(20, 1.0 / 60);
    measured[10] = 0.05;  // three frames' worth at once
    std::vector<double> paced;
    for (double m : measured) paced.push_back(pacer.Next(m));
    for (size_t i = 1; i < paced.size(); ++i) {
        EXPECT_LT(paced[i], 2.0 * (1.0 / 60)) << "frame " << i << " jumps";
    }
    EXPECT_NEAR(std::accumulate(paced.begin(), paced.end(), 0.0),
                std::accumulate(measured.begin(), measured.end(), 0.0), 1.0 / 60 * 0.2)
        << "no time is lost or made up";

    FramePacer stalled;
    for (int i = 0; i < 8; ++i) EXPECT_LE(stalled.Next(5.0), Time::kMaxFrameDelta);
    EXPECT_GE(FramePacer().Next(-1.0), 0.0) << "a clock running backwards counts as nothing";
}

}  // namespace
