/*
 * Writes finished rating rows in three forms: an aligned text table, JSON and an SVG line chart.
 * The writers only format; rates, medians and goal results arrive computed, and numbers pass
 * through the shared Fixed and Percent helpers. A level without a win has no meaningful time or
 * parts, so the table shows "-" and the JSON null where the row itself holds 0.
 */
#include "levellab/rating_report.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include <nlohmann/json.hpp>

#include "levellab/rating.h"

using rating::Fixed;
using rating::Percent;

void WriteRatingTable(std::ostream& out, const std::vector<RatingRow>& rows) {
    char line[256];
    // The heading and the rows below use the same column widths; change both formats together or
    // the columns no longer line up.
    std::snprintf(line, sizeof line, "%-12s %-9s %5s %9s %8s %13s %7s %10s %7s\n", "level", "profile", "wins", "95% range",
                  "time s", "diamonds", "parts", "knock-offs", "loss z");
    out << line;
    for (const RatingRow& r : rows) {
        // The diamonds column shows the average taken per play over the number placed, such as
        // "4.3/6", not the median earned.
        std::string gems = Fixed(r.gemsTaken, 1) + "/" + std::to_string(r.gemsPlaced);
        std::string loss = r.lossZ ? std::to_string(*r.lossZ) : "-";
        std::string time = r.wins ? Fixed(r.medianSeconds, 1) : "-";
        std::string parts = r.wins ? Fixed(r.parts, 1) : "-";
        std::string range = rating::PercentRange(r.winInterval);
        std::snprintf(line, sizeof line, "%-12s %-9s %5s %9s %8s %13s %7s %10s %7s\n", r.level.c_str(), r.profile.c_str(),
                      Percent(r.winRate).c_str(), range.c_str(), time.c_str(), gems.c_str(), parts.c_str(),
                      Fixed(r.knockOffs, 1).c_str(), loss.c_str());
        out << line;
        // Plays that never ended have no column; they get an indented line of their own under the
        // row, and only when there are some.
        if (r.unfinished) out << "  " << r.level << " " << r.profile << ": " << r.unfinished << " plays never ended\n";
    }
}

namespace {

// A level's name comes from its file's name, which may hold any bytes: bytes that are no UTF-8
// come out as U+FFFD, so tools always get valid JSON.
std::string JsonText(const std::string& text) {
    // The result comes with its quotes and escapes, ready to be written as it is. The library's
    // default handler would throw on bytes that are not UTF-8.
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// Written by hand, which keeps the field order, one row per line and a fixed number of decimals.
// Text must go through JsonText; the other values are numbers, booleans or null and need no
// quoting.
void WriteRatingJson(std::ostream& out, const std::vector<RatingRow>& rows, const std::vector<CurveCheck>& curve,
                     int seeds) {
    out << "{\n  \"seeds\": " << seeds << ",\n  \"rows\": [";
    for (size_t i = 0; i < rows.size(); ++i) {
        const RatingRow& r = rows[i];
        // The comma goes before every row but the first, so none trails the last and an empty list
        // is still valid JSON.
        out << (i ? ",\n" : "\n") << "    {\"level\": " << JsonText(r.level) << ", \"profile\": " << JsonText(r.profile)
            << ", \"plays\": " << r.plays << ", \"wins\": " << r.wins << ", \"winRate\": " << Fixed(r.winRate, 3)
            << ", \"winLow\": " << Fixed(r.winInterval.low, 3) << ", \"winHigh\": " << Fixed(r.winInterval.high, 3)
            << ", \"medianSeconds\": " << (r.wins ? Fixed(r.medianSeconds, 2) : "null")
            << ", \"gemsTaken\": " << Fixed(r.gemsTaken, 2) << ", \"gemsPlaced\": " << r.gemsPlaced
            << ", \"medianDiamonds\": " << Fixed(r.medianDiamonds, 1)
            << ", \"partsAtFinish\": " << (r.wins ? Fixed(r.parts, 2) : "null")
            << ", \"knockOffs\": " << Fixed(r.knockOffs, 2)
            << ", \"lossZ\": " << (r.lossZ ? std::to_string(*r.lossZ) : "null")
            << ", \"unfinished\": " << r.unfinished << "}";
    }
    out << "\n  ],\n  \"curve\": [";
    for (size_t i = 0; i < curve.size(); ++i) {
        out << (i ? ",\n" : "\n") << "    {\"line\": " << JsonText(curve[i].line)
            << ", \"holds\": " << (curve[i].holds ? "true" : "false") << "}";
    }
    out << "\n  ]\n}\n";
}

// Levels are spaced evenly by their place in the list, not by their number. Five levels give a
// step of 160, so the third stands at x = 48 + 320 = 368. SVG's y grows downwards, so a rate of
// 0.75 lies at 28 + 240 * 0.25 = 88.
std::string RatingPlot(const std::vector<RatingRow>& rows) {
    std::vector<std::string> levels, profiles;
    // Levels and profiles keep the order in which the rows first name them; that order sets the x
    // axis, the colours and the legend.
    for (const RatingRow& r : rows) {
        if (std::find(levels.begin(), levels.end(), r.level) == levels.end()) levels.push_back(r.level);
        if (std::find(profiles.begin(), profiles.end(), r.profile) == profiles.end()) profiles.push_back(r.profile);
    }
    const double left = 48, top = 28, width = 640, height = 240, legend = 28;
    // A single level has no gap to divide the width by; it stands at the left edge.
    double step = levels.size() > 1 ? width / static_cast<double>(levels.size() - 1) : 0;
    auto X = [&](size_t i) { return left + step * static_cast<double>(i); };
    auto Y = [&](double rate) { return top + height * (1.0 - rate); };
    std::string svg;
    auto add = [&](const std::string& s) { svg += s; };
    add("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Fixed(left + width + 24, 0) + "\" height=\"" +
        Fixed(top + height + 40 + legend, 0) + "\" font-family=\"sans-serif\" font-size=\"11\">\n");
    add("<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n");
    add("<text x=\"" + Fixed(left, 0) + "\" y=\"16\" font-size=\"13\">Win rate per level</text>\n");
    for (int pct = 0; pct <= 100; pct += 25) {
        double y = Y(pct / 100.0);
        add("<line x1=\"" + Fixed(left, 1) + "\" y1=\"" + Fixed(y, 1) + "\" x2=\"" + Fixed(left + width, 1) + "\" y2=\"" +
            Fixed(y, 1) + "\" stroke=\"#dddddd\"/>\n");
        add("<text x=\"" + Fixed(left - 6, 1) + "\" y=\"" + Fixed(y + 4, 1) + "\" text-anchor=\"end\">" +
            std::to_string(pct) + "%</text>\n");
    }
    for (size_t i = 0; i < levels.size(); ++i) {
        auto n = LevelNumber(levels[i]);
        // Up to 12 levels are all labelled. Beyond that only Level1, every fifth number and names
        // without a number are, to keep the labels apart.
        bool label = levels.size() <= 12 || !n || *n == 1 || *n % 5 == 0;
        if (!label) continue;
        add("<text x=\"" + Fixed(X(i), 1) + "\" y=\"" + Fixed(top + height + 16, 1) + "\" text-anchor=\"middle\">" +
            (n ? std::to_string(*n) : levels[i]) + "</text>\n");
    }
    static const char* const kColours[] = {"#e84118", "#0097e6", "#44bd32", "#8c7ae6", "#e1b12c", "#273c75"};
    for (size_t p = 0; p < profiles.size(); ++p) {
        // The divisor must match the number of colours above; a seventh profile takes the first
        // colour again.
        const char* colour = kColours[p % 6];
        std::string points;
        for (size_t i = 0; i < levels.size(); ++i) {
            // Walking the levels on the outside puts the points in x order whatever the order of
            // the rows. A level this profile lacks adds no point, and the line runs straight
            // across it.
            for (const RatingRow& r : rows) {
                if (r.level != levels[i] || r.profile != profiles[p]) continue;
                points += (points.empty() ? "" : " ") + Fixed(X(i), 1) + "," + Fixed(Y(r.winRate), 1);
            }
        }
        add("<polyline fill=\"none\" stroke=\"" + std::string(colour) + "\" stroke-width=\"2\" points=\"" + points +
            "\"/>\n");
        // Legend entries stand 110 apart in one row below the level labels: the third starts at 48
        // + 220 = 268.
        double lx = left + static_cast<double>(p) * 110;
        double ly = top + height + 34;
        add("<line x1=\"" + Fixed(lx, 1) + "\" y1=\"" + Fixed(ly, 1) + "\" x2=\"" + Fixed(lx + 20, 1) + "\" y2=\"" +
            Fixed(ly, 1) + "\" stroke=\"" + colour + "\" stroke-width=\"2\"/>\n");
        add("<text x=\"" + Fixed(lx + 26, 1) + "\" y=\"" + Fixed(ly + 4, 1) + "\">" + profiles[p] + "</text>\n");
    }
    add("</svg>\n");
    return svg;
}
