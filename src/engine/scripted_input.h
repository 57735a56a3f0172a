// Input read from a script file, one event a line: "FRAME EVENT ARGS".
//   120 down 270 480     pointer pressed at (270, 480) pixels, origin bottom left
//   121 move 300 480     pointer moved
//   130 up               pointer released where it is
//   140 click 100 200    pressed this frame, released the next
//   150 key W            key pressed this frame, released the next
//   150 keydown Space / 151 keyup Space
//   900 quit
// Blank lines and lines starting with # are skipped.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/input_state.h"

class ScriptedInput : public InputSource {
public:
    // Returns false and sets `error` ("FILE:LINE: reason") on the first bad line.
    bool LoadFile(const std::string& path, std::string& error);
    bool LoadText(const std::string& text, const std::string& sourceName, std::string& error);
    void Poll(long long frame, std::vector<InputEvent>& out) override;
    long long LastFrame() const;

private:
    std::multimap<long long, InputEvent> events_;
    Vec2 lastPosition_{0, 0};
};
