#include "toolkit/ShowFPS.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/gui.h"
#include "platform/input.h"
#include "platform/rendering.h"
#include "platform/time.h"

namespace {
// Rounds halves away from zero, as the overlay's number formats do, then prints the digits.
std::string Fixed(double value, int decimals) {
    // Reached before the first OnFrame: deltaTime is still 0, so the rate is 1.0 / 0.0, which is
    // infinity.
    if (std::isinf(value)) return value > 0 ? "\u221E" : "-\u221E";
    if (std::isnan(value)) return "NaN";
    double scale = decimals == 0 ? 1.0 : 10.0;
    double rounded = std::round(value * scale) / scale;
    char text[64];
    std::snprintf(text, sizeof text, decimals == 0 ? "%.0f" : "%.1f", rounded);
    return text;
}
}  // namespace

void ShowFPS::AddOrReplaceValue(const std::string& name, const std::string& value, float duration) {
    // emplace leaves an existing key untouched, so the old entry has to go first.
    customValues.erase(name);
    customValues.emplace(name, CustomValue{value, duration, Time::TimeSinceLevelLoad()});
}

// A window's frames are timed on the wall clock: under the autopilot's simulated clock every
// frame is a sixtieth of a second of game time however long it took. Where nothing is shown the
// game's own unscaled clock is all there is.
void ShowFPS::OnFrame() {
    const float shown = RenderStats::LastFrame().frameMilliseconds;
    const float seconds = shown > 0 ? shown / 1000.0f : Time::UnscaledDeltaTime();
    deltaTime += (seconds - deltaTime) * 0.1f;
}

std::string ShowFPS::CustomValuesText() {
    std::string text;
    for (const auto& [name, entry] : customValues) {
        if (!text.empty()) text += "\n";
        text += name + ": " + entry.value;
    }
    return text;
}

std::string ShowFPS::OverlayText() const {
    double milliseconds = static_cast<double>(deltaTime) * 1000.0;
    double fps = 1.0 / static_cast<double>(deltaTime);
    return Fixed(milliseconds, 1) + " ms (" + Fixed(fps, 0) + " fps)\n" + CustomValuesText();
}

void ShowFPS::OnGui() {
    int w = Screen::Width();
    int h = Screen::Height();
    int s = h * 2 / 100;
    GuiStyle style;
    style.alignment = TextAlignment::UpperLeft;
    style.fontSize = s;
    style.textColor = Color(0, 0, 0.5f, 1);
    Gui::Label(Rect{0, 0, static_cast<float>(w), static_cast<float>(s)}, OverlayText(), style);

    // Drawn once more in the pass that removes it.
    float now = Time::TimeSinceLevelLoad();
    // Names are collected first because erasing inside the range loop would invalidate its
    // iterator.
    std::vector<std::string> expired;
    for (const auto& [name, entry] : customValues) {
        if (now > entry.duration + entry.timestamp) expired.push_back(name);
    }
    for (const std::string& name : expired) customValues.erase(name);
}
