// How sure a win rate is after so many plays: the Wilson score interval at 95 %. Unlike the plain
// "rate ± 1.96 standard errors" it stays within 0 and 1 and is honest at 0 % and 100 % and for few
// plays, which is where levels are rated (20 plays of a 50 % level leave it anywhere from 30 % to
// 70 %; 100 plays narrow that to 40-60 %).
#pragma once

#include <cmath>

struct WinInterval {
    double low = 0, high = 1;
};

inline WinInterval WilsonInterval(int wins, int plays, double z = 1.959964) {
    if (plays <= 0) return {};
    const double n = plays, p = wins / n, zz = z * z;
    const double centre = (p + zz / (2 * n)) / (1 + zz / n);
    const double half = z * std::sqrt(p * (1 - p) / n + zz / (4 * n * n)) / (1 + zz / n);
    return {std::fmax(0.0, centre - half), std::fmin(1.0, centre + half)};
}
