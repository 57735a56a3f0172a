// The rating as a person or a tool reads it: a table, JSON, and a small picture.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "levellab/rating.h"

void WriteRatingTable(std::ostream& out, const std::vector<RatingRow>& rows);
void WriteRatingJson(std::ostream& out, const std::vector<RatingRow>& rows, const std::vector<CurveCheck>& curve,
                     int seeds);
// A small picture of win rate per level, one line per profile.
std::string RatingPlot(const std::vector<RatingRow>& rows);
