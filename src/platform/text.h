// Number formatting used by log lines and labels.
#pragma once

#include <string>

// The shortest text that reads back to the same float: 3, 1.0001, 0.15.
std::string FloatToText(float value);
std::string DoubleToText(double value);
