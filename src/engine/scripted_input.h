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
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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
    // Keeps the text: the events are read from it again as their frames come.
    bool LoadText(std::string text, const std::string& sourceName, std::string& error);
    void Poll(long long frame, std::vector<InputEvent>& out) override;
    long long LastFrame() const;

    // What the script says of the frame itself, when it says anything.
    std::optional<double> FrameTime(long long frame) const;
    std::optional<std::pair<int, int>> ScreenSize(long long frame) const;

    static std::string EventLine(long long frame, const InputEvent& event);
    static std::string FrameTimeLine(long long frame, float seconds);
    static std::string ScreenLine(long long frame, int width, int height);

private:
    // One line read: what it says and of which frame.
    struct Line {
        enum class Kind { Nothing, Event, Time, Screen } kind = Kind::Nothing;
        long long frame = 0;
        InputEvent event{InputEvent::Type::PointerMove};
        bool wherePointerIs = false;   // an "up" with no place given
        bool releasedNextFrame = false;   // a click or a key: pressed now, let go a frame later
        float seconds = 0;
        int width = 0, height = 0;
    };
    static bool ReadLine(std::string_view line, Line& out, std::string& why);

    // An entry is where its line starts in the text, with kSecondHalf set for the release a
    // click or key line makes a frame after its own. A script of millions of lines so costs four
    // bytes a line beyond its text; the lines were checked once at load, and are read again only
    // when their frame is asked for.
    using Entry = uint32_t;
    static constexpr Entry kSecondHalf = Entry{1} << 31;
    long long FrameOf(Entry entry) const;
    Line LineAt(Entry entry) const;
    // The entries of `list`, in frame order, whose frame is `frame`.
    std::pair<size_t, size_t> EntriesOf(const std::vector<Entry>& list, long long frame) const;

    std::string text_;
    std::vector<Entry> events_;   // in frame order, and within a frame in the order the lines give them
    std::vector<Entry> frameTimes_;   // in frame order, one a frame
    std::vector<Entry> screenSizes_;   // in frame order; of two for one frame the later line counts
    Vec2 lastPosition_{0, 0};
};
