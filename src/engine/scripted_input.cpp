#include "engine/scripted_input.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "platform/files.h"
#include "platform/text.h"

namespace {
// A click or key event also needs the frame after its own, so the last frame counter value is
// no frame an event can have.
constexpr long long kLastFrame = std::numeric_limits<long long>::max() - 1;
// Pixels of any screen we could run on; anything beyond is a slip of the pen, and would
// overflow the game's sums of pointer movement.
constexpr double kMaxPixel = 1e6;
}  // namespace

bool ScriptedInput::LoadFile(const std::string& path, std::string& error) {
    // Named on the command line, so it may be a pipe (`--input <(make-script)`).
    std::string text;
    if (!Files::ReadAll(path, text, &error, {kMaxFileBytes, Files::kPipeWaitMs})) return false;
    return LoadText(text, path, error);
}

bool ScriptedInput::LoadText(const std::string& text, const std::string& sourceName, std::string& error) {
    // Lines are read in place, and the list is sized once from the line count: a long recording
    // is neither copied whole nor grown by doubling.
    std::vector<Scripted> parsed;
    parsed.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    std::map<long long, double> times;
    std::map<long long, std::pair<int, int>> screens;
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        error = sourceName + ":" + std::to_string(number) + ": " + why;
        return false;
    };
    for (size_t start = 0; start < text.size();) {
        size_t stop = text.find('\n', start);
        if (stop == std::string::npos) stop = text.size();
        line.assign(text, start, stop - start);
        start = stop + 1;
        ++number;
        auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream words(line);
        long long frame;
        std::string event;
        if (!(words >> frame) || frame < 1) return fail("expected a frame number (1 or more) first");
        if (frame > kLastFrame) return fail("frame " + std::to_string(frame) + " is past the last frame a run can reach");
        if (!(words >> event)) return fail("expected an event after the frame number");
        bool offScreen = false;
        // Read as float, the pointer's own type, so that a written position reads back to the same one.
        auto readFloat = [&](float& value) {
            std::string word;
            if (!(words >> word)) return false;
            std::optional<float> read = TextToFloat(word);
            if (read) value = *read;
            return read.has_value();
        };
        auto readPoint = [&](Vec2& p) {
            std::string x, y;
            if (!(words >> x >> y)) return false;
            std::optional<double> wideX = TextToDouble(x), wideY = TextToDouble(y);
            if (!wideX || !wideY) return false;
            offScreen = !(std::fabs(*wideX) <= kMaxPixel && std::fabs(*wideY) <= kMaxPixel);
            if (offScreen) return false;
            p = Vec2(*TextToFloat(x), *TextToFloat(y));
            return true;
        };
        auto readKey = [&](Key& key) {
            std::string name;
            if (!(words >> name)) return false;
            key = KeyFromName(name);
            return key != Key::Unknown;
        };
        InputEvent e{InputEvent::Type::PointerMove};
        if (event == "down" || event == "move" || event == "click") {
            if (!readPoint(e.position) && !offScreen) return fail("'" + event + "' needs two numbers, x and y in pixels");
            e.type = event == "move" ? InputEvent::Type::PointerMove : InputEvent::Type::PointerDown;
            parsed.push_back({frame, e});
            if (event == "click") parsed.push_back({frame + 1, InputEvent{InputEvent::Type::PointerUp, e.position}});
        } else if (event == "up") {
            e.type = InputEvent::Type::PointerUp;
            words >> std::ws;
            bool placed = words.peek() != std::char_traits<char>::eof() && words.peek() != '#';
            if (placed && !readPoint(e.position) && !offScreen) {
                return fail("'up' takes no position or two numbers, x and y in pixels");
            }
            parsed.push_back({frame, e, !placed});
        } else if (event == "key" || event == "keydown" || event == "keyup") {
            if (!readKey(e.key)) return fail("'" + event + "' needs a key name such as Space, W or K");
            e.type = event == "keyup" ? InputEvent::Type::KeyUp : InputEvent::Type::KeyDown;
            parsed.push_back({frame, e});
            if (event == "key") parsed.push_back({frame + 1, InputEvent{InputEvent::Type::KeyUp, {0, 0}, e.key}});
        } else if (event == "wheel") {
            float notches;
            if (!readFloat(notches) || !(std::fabs(notches) <= 1000)) {
                return fail("'wheel' needs the notches turned, such as 1 or -2");
            }
            parsed.push_back({frame, InputEvent{InputEvent::Type::Wheel, Vec2(0, notches)}});
        } else if (event == "time") {
            float seconds;
            if (!readFloat(seconds) || !(seconds >= 0 && seconds <= 1)) {
                return fail("'time' needs the frame's length in seconds, from 0 to 1");
            }
            if (!times.emplace(frame, seconds).second) return fail("frame " + std::to_string(frame) + " has a time already");
        } else if (event == "screen") {
            int width, height;
            if (!(words >> width >> height) || width < 64 || height < 64 || width > 8192 || height > 8192) {
                return fail("'screen' needs a width and a height in pixels, from 64 to 8192");
            }
            screens[frame] = {width, height};
        } else if (event == "quit") {
            parsed.push_back({frame, InputEvent{InputEvent::Type::Quit}});
        } else if (event == "unfocus" || event == "focus") {
            auto type = event == "focus" ? InputEvent::Type::FocusGained : InputEvent::Type::FocusLost;
            parsed.push_back({frame, InputEvent{type}});
        } else {
            return fail("unknown event " + QuoteForLine(event, 40) +
                        " (down, move, up, click, key, keydown, keyup, wheel, time, screen, unfocus, focus, quit)");
        }
        if (offScreen) return fail("x and y are pixels from -1000000 to 1000000");
        std::string extra;
        if (words >> extra && extra[0] != '#') return fail("unexpected " + QuoteForLine(extra, 40) + " at the end of the line");
    }
    auto byFrame = [](const Scripted& a, const Scripted& b) { return a.frame < b.frame; };
    if (!std::is_sorted(parsed.begin(), parsed.end(), byFrame)) std::stable_sort(parsed.begin(), parsed.end(), byFrame);
    parsed.shrink_to_fit();
    events_ = std::move(parsed);
    frameTimes_ = std::move(times);
    screenSizes_ = std::move(screens);
    return true;
}

void ScriptedInput::Poll(long long frame, std::vector<InputEvent>& out) {
    auto it = std::lower_bound(events_.begin(), events_.end(), frame,
                               [](const Scripted& s, long long f) { return s.frame < f; });
    for (; it != events_.end() && it->frame == frame; ++it) {
        InputEvent e = it->event;
        bool pointer = e.type == InputEvent::Type::PointerDown || e.type == InputEvent::Type::PointerMove ||
                       e.type == InputEvent::Type::PointerUp;
        if (pointer) {
            if (it->wherePointerIs) e.position = lastPosition_;
            lastPosition_ = e.position;
        }
        out.push_back(e);
    }
}

long long ScriptedInput::LastFrame() const {
    long long last = events_.empty() ? 0 : events_.back().frame;
    if (!frameTimes_.empty()) last = std::max(last, frameTimes_.rbegin()->first);
    if (!screenSizes_.empty()) last = std::max(last, screenSizes_.rbegin()->first);
    return last;
}

std::optional<double> ScriptedInput::FrameTime(long long frame) const {
    auto it = frameTimes_.find(frame);
    if (it == frameTimes_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::pair<int, int>> ScriptedInput::ScreenSize(long long frame) const {
    auto it = screenSizes_.find(frame);
    if (it == screenSizes_.end()) return std::nullopt;
    return it->second;
}

std::string ScriptedInput::EventLine(long long frame, const InputEvent& e) {
    std::string line = std::to_string(frame);
    auto point = [&](const char* name) {
        line += std::string(" ") + name + " " + FloatToText(e.position.x) + " " + FloatToText(e.position.y);
    };
    switch (e.type) {
        case InputEvent::Type::PointerDown: point("down"); break;
        case InputEvent::Type::PointerMove: point("move"); break;
        case InputEvent::Type::PointerUp: point("up"); break;
        case InputEvent::Type::KeyDown: line += std::string(" keydown ") + KeyName(e.key); break;
        case InputEvent::Type::KeyUp: line += std::string(" keyup ") + KeyName(e.key); break;
        case InputEvent::Type::Wheel: line += " wheel " + FloatToText(e.position.y); break;
        case InputEvent::Type::Quit: line += " quit"; break;
        case InputEvent::Type::FocusLost: line += " unfocus"; break;
        case InputEvent::Type::FocusGained: line += " focus"; break;
    }
    return line;
}

std::string ScriptedInput::FrameTimeLine(long long frame, float seconds) {
    return std::to_string(frame) + " time " + FloatToText(seconds);
}

std::string ScriptedInput::ScreenLine(long long frame, int width, int height) {
    return std::to_string(frame) + " screen " + std::to_string(width) + " " + std::to_string(height);
}
