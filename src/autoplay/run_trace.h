// A trace of a run for fitting the bots to people: one CSV line a frame while a level is driven,
// with where the finger is and where the car and the nearest obstacle ahead of it are. Traced
// from a recorded human play (`--replay FILE --trace OUT.csv`), it shows how soon a player moves
// for an obstacle, how far off the aim lands and how much the resting finger wobbles.
#pragma once

#include <string>
#include <vector>

#include "engine/input_state.h"

class RunTrace : public InputSource {
public:
    // Add it after the run's own input: it reads the frame's pointer once that is in.
    void Poll(long long frame, std::vector<InputEvent>& out) override;
    // Writes the trace in one step; false with a one-line reason.
    bool Save(const std::string& path, std::string& error) const;

    static constexpr const char* kHeader = "frame,pointer_down,pointer_x,car_x,car_z,obstacle_ahead,obstacle_x\n";

private:
    std::string text_ = kHeader;
};
