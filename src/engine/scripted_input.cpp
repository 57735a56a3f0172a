#include "engine/scripted_input.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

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
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be opened";
        return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    return LoadText(buffer.str(), path, error);
}

bool ScriptedInput::LoadText(const std::string& text, const std::string& sourceName, std::string& error) {
    std::multimap<long long, InputEvent> parsed;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        error = sourceName + ":" + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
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
        auto readPoint = [&](Vec2& p) {
            double x, y;
            if (!(words >> x >> y)) return false;
            offScreen = !(std::fabs(x) <= kMaxPixel && std::fabs(y) <= kMaxPixel);
            if (offScreen) return false;
            p = Vec2(static_cast<float>(x), static_cast<float>(y));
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
            parsed.emplace(frame, e);
            if (event == "click") parsed.emplace(frame + 1, InputEvent{InputEvent::Type::PointerUp, e.position});
        } else if (event == "up") {
            e.type = InputEvent::Type::PointerUp;
            e.key = Key::Unknown;
            words >> std::ws;
            if (words.eof()) {
                e.position = Vec2(-1, -1);  // where the pointer is
            } else if (!readPoint(e.position) && !offScreen) {
                return fail("'up' takes no position or two numbers, x and y in pixels");
            }
            parsed.emplace(frame, e);
        } else if (event == "key" || event == "keydown" || event == "keyup") {
            if (!readKey(e.key)) return fail("'" + event + "' needs a key name such as Space, W or K");
            e.type = event == "keyup" ? InputEvent::Type::KeyUp : InputEvent::Type::KeyDown;
            parsed.emplace(frame, e);
            if (event == "key") parsed.emplace(frame + 1, InputEvent{InputEvent::Type::KeyUp, {0, 0}, e.key});
        } else if (event == "quit") {
            parsed.emplace(frame, InputEvent{InputEvent::Type::Quit});
        } else {
            return fail("unknown event " + QuoteForLine(event, 40) + " (down, move, up, click, key, keydown, keyup, quit)");
        }
        if (offScreen) return fail("x and y are pixels from -1000000 to 1000000");
        std::string extra;
        if (words >> extra) return fail("unexpected " + QuoteForLine(extra, 40) + " at the end of the line");
    }
    events_ = std::move(parsed);
    return true;
}

void ScriptedInput::Poll(long long frame, std::vector<InputEvent>& out) {
    auto [begin, end] = events_.equal_range(frame);
    for (auto it = begin; it != end; ++it) {
        InputEvent e = it->second;
        bool pointer = e.type == InputEvent::Type::PointerDown || e.type == InputEvent::Type::PointerMove ||
                       e.type == InputEvent::Type::PointerUp;
        if (pointer) {
            if (e.position.x < 0) e.position = lastPosition_;
            lastPosition_ = e.position;
        }
        out.push_back(e);
    }
}

long long ScriptedInput::LastFrame() const { return events_.empty() ? 0 : events_.rbegin()->first; }
