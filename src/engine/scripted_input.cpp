#include "engine/scripted_input.h"

#include <fstream>
#include <sstream>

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
        if (!(words >> event)) return fail("expected an event after the frame number");
        auto readPoint = [&](Vec2& p) {
            double x, y;
            if (!(words >> x >> y)) return false;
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
            if (!readPoint(e.position)) return fail("'" + event + "' needs two numbers, x and y in pixels");
            e.type = event == "move" ? InputEvent::Type::PointerMove : InputEvent::Type::PointerDown;
            parsed.emplace(frame, e);
            if (event == "click") parsed.emplace(frame + 1, InputEvent{InputEvent::Type::PointerUp, e.position});
        } else if (event == "up") {
            e.type = InputEvent::Type::PointerUp;
            e.key = Key::Unknown;
            if (!readPoint(e.position)) e.position = Vec2(-1, -1);  // where the pointer is
            parsed.emplace(frame, e);
        } else if (event == "key" || event == "keydown" || event == "keyup") {
            if (!readKey(e.key)) return fail("'" + event + "' needs a key name such as Space, W or K");
            e.type = event == "keyup" ? InputEvent::Type::KeyUp : InputEvent::Type::KeyDown;
            parsed.emplace(frame, e);
            if (event == "key") parsed.emplace(frame + 1, InputEvent{InputEvent::Type::KeyUp, {0, 0}, e.key});
        } else if (event == "quit") {
            parsed.emplace(frame, InputEvent{InputEvent::Type::Quit});
        } else {
            return fail("unknown event '" + event + "' (down, move, up, click, key, keydown, keyup, quit)");
        }
        std::string extra;
        if (words >> extra) return fail("unexpected '" + extra + "' at the end of the line");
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
