// Input read from a script file, one event a line: "FRAME EVENT ARGS".
//   120 down 270 480     pointer pressed at (270, 480) pixels, origin bottom left
//   121 move 300 480     pointer moved
//   130 up               pointer released where it is (or "130 up X Y" at a place)
//   140 click 100 200    pressed this frame, released the next
//   150 key W            key pressed this frame, released the next
//   150 keydown Space / 151 keyup Space
//   160 wheel 1          the wheel turned one notch away from the user (negative: towards)
//   170 time 0.05        this frame lasts 0.05 s instead of the loop's own frame time
//   180 screen 600 800   the screen is 600x800 pixels from this frame on
//   190 unfocus          the window lost the player's attention (focus elsewhere, minimised, hidden)
//   200 focus            and has it again
//   900 quit
// Blank lines and lines starting with # are skipped. A recorded run is written in this format,
// so what LoadText reads, EventLine and the other writers below give back unchanged.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/input_state.h"

class ScriptedInput : public InputSource {
public:
    // Hours of recorded play fit many times over; a file past it (a device that never ends) is
    // refused before it fills memory.
    static constexpr size_t kMaxFileBytes = size_t{64} << 20;

    // Returns false and sets `error` ("FILE:LINE: reason") on the first bad line.
    bool LoadFile(const std::string& path, std::string& error);
    bool LoadText(const std::string& text, const std::string& sourceName, std::string& error);
    void Poll(long long frame, std::vector<InputEvent>& out) override;
    long long LastFrame() const;

    // What the script says of the frame itself, when it says anything.
    std::optional<double> FrameTime(long long frame) const;
    std::optional<std::pair<int, int>> ScreenSize(long long frame) const;

    static std::string EventLine(long long frame, const InputEvent& event);
    static std::string FrameTimeLine(long long frame, float seconds);
    static std::string ScreenLine(long long frame, int width, int height);

private:
    struct Scripted {
        long long frame = 0;
        InputEvent event;
        bool wherePointerIs = false;   // an "up" with no place given
    };
    // In frame order, and within a frame in the order the lines give them: a flat list keeps a
    // long script's parsed form a few dozen bytes an event.
    std::vector<Scripted> events_;
    std::map<long long, double> frameTimes_;
    std::map<long long, std::pair<int, int>> screenSizes_;
    Vec2 lastPosition_{0, 0};
};
