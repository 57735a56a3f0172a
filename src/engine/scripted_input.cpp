/*
 * Plays input from a text script with one event, frame length or screen size per line. Loading
 * checks every line, then keeps the text and three lists of line positions sorted by frame;
 * queries search those lists and parse the line again. The positions are valid only for the text
 * they came from, so text and lists are replaced together. Poll remembers where the pointer was,
 * so frames should be polled in rising order. The static functions at the end write lines in the
 * same format.
 */
#include "engine/scripted_input.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>
#include <unordered_set>

#include "platform/files.h"
#include "platform/text.h"

namespace {
// A click or key event also needs the frame after its own, so the last frame counter value is
// no frame an event can have.
constexpr long long kLastFrame = std::numeric_limits<long long>::max() - 1;
// Pixels of any screen we could run on; anything beyond is a slip of the pen, and would
// overflow the game's sums of pointer movement.
constexpr double kMaxPixel = 1e6;

// The frame number a checked line starts with, read as the stream read it at load: blanks
// first, then an optional sign and the digits.
long long FrameOfLine(std::string_view text, size_t at) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    // The stream takes a leading plus but from_chars does not, so without this "+5" would read as
    // 0.
    if (at < text.size() && text[at] == '+') ++at;
    long long frame = 0;
    // The result needs no check because ReadLine has already accepted the line. Reading stops at
    // the first non-digit: "12 down 3 4" gives 12.
    std::from_chars(text.data() + at, text.data() + text.size(), frame);
    return frame;
}
}  // namespace

bool ScriptedInput::LoadFile(const std::string& path, std::string& error) {
    // Named on the command line, so it may be a pipe (`--input <(make-script)`).
    std::string text;
    if (!Files::ReadAll(path, text, &error, {kMaxFileBytes, Files::kPipeWaitMs})) return false;
    return LoadText(std::move(text), path, error);
}

// Parses one line and returns false with the reason in `why` if it breaks the format. Blank lines
// and comments succeed with `out` at its defaults. It serves both the check at load and every
// later read, so the two cannot disagree.
bool ScriptedInput::ReadLine(std::string_view text, Line& out, std::string& why) {
    // LoadText reuses one Line for the whole script, so fields of the line before must be cleared.
    out = Line{};
    auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos || text[first] == '#') return true;
    std::istringstream words{std::string(text)};
    long long frame;
    std::string event;
    auto fail = [&](const std::string& reason) {
        why = reason;
        return false;
    };
    if (!(words >> frame) || frame < 1) return fail("expected a frame number (1 or more) first");
    if (frame > kLastFrame) return fail("frame " + std::to_string(frame) + " is past the last frame a run can reach");
    if (!(words >> event)) return fail("expected an event after the frame number");
    out.frame = frame;
    // Tells a position out of range from one that is no number at all. The checks below let the
    // first pass, and it gets its own message near the end.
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
        // The range is checked as double because float would round a slip away: 1000000.01 becomes
        // exactly 1000000 as a float and would pass.
        std::optional<double> wideX = TextToDouble(x), wideY = TextToDouble(y);
        if (!wideX || !wideY) return false;
        // Written as a negated "within" test so that a NaN, which fails every comparison, counts
        // as out of range too.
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
    InputEvent& e = out.event;
    out.kind = Line::Kind::Event;
    if (event == "down" || event == "move" || event == "click") {
        if (!readPoint(e.position) && !offScreen) return fail("'" + event + "' needs two numbers, x and y in pixels");
        e.type = event == "move" ? InputEvent::Type::PointerMove : InputEvent::Type::PointerDown;
        // A click is one line but two events: "5 click 10 20" presses in frame 5 and releases in
        // frame 6.
        out.releasedNextFrame = event == "click";
    } else if (event == "up") {
        e.type = InputEvent::Type::PointerUp;
        words >> std::ws;
        // Looks ahead without consuming, so a comment is not mistaken for a position: "7 up #
        // lift" releases where the pointer is, "7 up 10 20" at 10, 20.
        bool placed = words.peek() != std::char_traits<char>::eof() && words.peek() != '#';
        if (placed && !readPoint(e.position) && !offScreen) {
            return fail("'up' takes no position or two numbers, x and y in pixels");
        }
        out.wherePointerIs = !placed;
    } else if (event == "key" || event == "keydown" || event == "keyup") {
        if (!readKey(e.key)) return fail("'" + event + "' needs a key name such as Space, W or K");
        e.type = event == "keyup" ? InputEvent::Type::KeyUp : InputEvent::Type::KeyDown;
        out.releasedNextFrame = event == "key";
    } else if (event == "wheel") {
        float notches;
        // Negated like the pixel check, so NaN is refused as well as more than 1000 notches either
        // way.
        if (!readFloat(notches) || !(std::fabs(notches) <= 1000)) {
            return fail("'wheel' needs the notches turned, such as 1 or -2");
        }
        // The notches travel in the y of the event's position, where EventLine looks for them.
        e = InputEvent{InputEvent::Type::Wheel, Vec2(0, notches)};
    } else if (event == "time") {
        if (!readFloat(out.seconds) || !(out.seconds >= 0 && out.seconds <= 1)) {
            return fail("'time' needs the frame's length in seconds, from 0 to 1");
        }
        out.kind = Line::Kind::Time;
    } else if (event == "screen") {
        if (!(words >> out.width >> out.height) || out.width < 64 || out.height < 64 || out.width > 8192 ||
            out.height > 8192) {
            return fail("'screen' needs a width and a height in pixels, from 64 to 8192");
        }
        out.kind = Line::Kind::Screen;
    } else if (event == "quit") {
        e.type = InputEvent::Type::Quit;
    } else if (event == "unfocus" || event == "focus") {
        e.type = event == "focus" ? InputEvent::Type::FocusGained : InputEvent::Type::FocusLost;
    } else {
        return fail("unknown event " + QuoteForLine(event, 40) +
                    " (down, move, up, click, key, keydown, keyup, wheel, time, screen, unfocus, focus, quit)");
    }
    if (offScreen) return fail("x and y are pixels from -1000000 to 1000000");
    std::string extra;
    // After a complete event only a comment may follow: "5 quit now" is refused, "5 quit # now" is
    // accepted.
    if (words >> extra && extra[0] != '#') return fail("unexpected " + QuoteForLine(extra, 40) + " at the end of the line");
    return true;
}

// Builds everything in local lists and touches the members only once the whole text has passed, so
// a refused script leaves the one loaded before as it was.
bool ScriptedInput::LoadText(std::string text, const std::string& sourceName, std::string& error) {
    if (text.size() > kMaxFileBytes) {
        error = sourceName + ": longer than the " + std::to_string(kMaxFileBytes >> 20) + " MiB a script may be";
        return false;
    }
    std::vector<Entry> events, times, screens;
    // Two times for one frame are refused at the second's line. Scripts give their frames in
    // order, so the last one seen tells; only a script out of order needs the set.
    long long lastTime = 0;
    std::unordered_set<long long> timesOutOfOrder;
    bool timesInOrder = true;
    Line line;
    std::string why;
    int number = 0;
    for (size_t start = 0; start < text.size();) {
        size_t stop = text.find('\n', start);
        if (stop == std::string::npos) stop = text.size();
        ++number;
        // An entry is the byte offset of its line, with kSecondHalf as a flag in the same number.
        // Offsets must therefore stay clear of that bit.
        const auto at = static_cast<Entry>(start);
        if (!ReadLine(std::string_view(text).substr(start, stop - start), line, why)) {
            error = sourceName + ":" + std::to_string(number) + ": " + why;
            return false;
        }
        start = stop + 1;
        switch (line.kind) {
            case Line::Kind::Nothing: break;
            case Line::Kind::Event:
                events.push_back(at);
                // The same line is listed twice; the flagged entry stands for the release one
                // frame later.
                if (line.releasedNextFrame) events.push_back(at | kSecondHalf);
                break;
            case Line::Kind::Time: {
                bool twice = false;
                // For times at frames 3, 5, 4, 5 the third line breaks the order: the set is
                // filled with 3 and 5, then takes 4, and the last 5 is refused. A repeat right
                // after, such as 5, 5, takes this path too, because the test includes equality.
                if (timesInOrder && line.frame <= lastTime) {
                    timesInOrder = false;
                    for (Entry e : times) timesOutOfOrder.insert(FrameOfLine(text, e));
                }
                if (timesInOrder) lastTime = line.frame;
                else twice = !timesOutOfOrder.insert(line.frame).second;
                if (twice) {
                    error = sourceName + ":" + std::to_string(number) + ": frame " + std::to_string(line.frame) +
                            " has a time already";
                    return false;
                }
                times.push_back(at);
                break;
            }
            case Line::Kind::Screen: screens.push_back(at); break;
        }
    }
    // Must come before the sorting, since the comparison reads frame numbers out of `text_`.
    // Moving the string keeps the offsets valid.
    text_ = std::move(text);
    // Stable, so that a frame's events keep the order of their lines.
    auto byFrame = [this](Entry a, Entry b) { return FrameOf(a) < FrameOf(b); };
    for (std::vector<Entry>* list : {&events, &times, &screens}) {
        // Even a script in order may need sorting: "5 click 1 2" followed by "5 move 3 4" lists
        // frames 5, 6, 5. The check spares the others the cost, as each comparison parses two
        // numbers.
        if (!std::is_sorted(list->begin(), list->end(), byFrame)) std::stable_sort(list->begin(), list->end(), byFrame);
        list->shrink_to_fit();
    }
    events_ = std::move(events);
    frameTimes_ = std::move(times);
    screenSizes_ = std::move(screens);
    return true;
}

long long ScriptedInput::FrameOf(Entry entry) const {
    // Reads only the number at the start of the line, which keeps sorting and searching cheaper
    // than a full parse.
    return FrameOfLine(text_, entry & ~kSecondHalf) + ((entry & kSecondHalf) ? 1 : 0);
}

ScriptedInput::Line ScriptedInput::LineAt(Entry entry) const {
    size_t start = entry & ~kSecondHalf;
    size_t stop = text_.find('\n', start);
    Line line;
    std::string why;
    ReadLine(std::string_view(text_).substr(start, stop == std::string::npos ? std::string::npos : stop - start), line, why);
    if (entry & kSecondHalf) {
        bool key = line.event.type == InputEvent::Type::KeyDown;
        // The release is derived from the press: a key goes up with the same key and no position,
        // a click goes up where it went down.
        line.event = InputEvent{key ? InputEvent::Type::KeyUp : InputEvent::Type::PointerUp,
                                key ? Vec2(0, 0) : line.event.position, line.event.key};
        line.frame += 1;
    }
    return line;
}

// Gives the half-open range of entries for a frame; both ends are equal if there are none. Lists
// must be sorted by frame. With frames 2, 5, 5, 9, asking for 5 gives 1 to 3 and asking for 6
// gives 3 to 3.
std::pair<size_t, size_t> ScriptedInput::EntriesOf(const std::vector<Entry>& list, long long frame) const {
    auto first = std::lower_bound(list.begin(), list.end(), frame, [this](Entry e, long long f) { return FrameOf(e) < f; });
    auto last = std::upper_bound(first, list.end(), frame, [this](long long f, Entry e) { return f < FrameOf(e); });
    return {static_cast<size_t>(first - list.begin()), static_cast<size_t>(last - list.begin())};
}

// Appends the frame's events to `out` in script order and leaves what is already there.
void ScriptedInput::Poll(long long frame, std::vector<InputEvent>& out) {
    auto [first, last] = EntriesOf(events_, frame);
    for (size_t i = first; i < last; ++i) {
        Line line = LineAt(events_[i]);
        InputEvent e = line.event;
        bool pointer = e.type == InputEvent::Type::PointerDown || e.type == InputEvent::Type::PointerMove ||
                       e.type == InputEvent::Type::PointerUp;
        if (pointer) {
            // An "up" without a position takes the last one polled: after "3 move 40 50", "4 up"
            // releases at 40, 50. Skipping frame 3 would release it elsewhere.
            if (line.wherePointerIs) e.position = lastPosition_;
            lastPosition_ = e.position;
        }
        out.push_back(e);
    }
}

long long ScriptedInput::LastFrame() const {
    long long last = 0;
    for (const std::vector<Entry>* list : {&events_, &frameTimes_, &screenSizes_}) {
        // The lists are sorted, so the last entry has the highest frame. Releases count: a script
        // with only "5 click 1 2" ends at frame 6, and an empty one gives 0.
        if (!list->empty()) last = std::max(last, FrameOf(list->back()));
    }
    return last;
}

std::optional<double> ScriptedInput::FrameTime(long long frame) const {
    auto [first, last] = EntriesOf(frameTimes_, frame);
    if (first == last) return std::nullopt;
    // Loading refuses a second time for the same frame, so the first entry is the only one.
    return LineAt(frameTimes_[first]).seconds;
}

std::optional<std::pair<int, int>> ScriptedInput::ScreenSize(long long frame) const {
    auto [first, last] = EntriesOf(screenSizes_, frame);
    if (first == last) return std::nullopt;
    // Several sizes for one frame are allowed, and the stable sort keeps their order, so the
    // lowest line in the script wins.
    Line line = LineAt(screenSizes_[last - 1]);
    return std::pair<int, int>(line.width, line.height);
}

// Presses and releases are written as separate lines, never as "click" or "key", because an
// InputEvent holds just one half. An "up" always gets its position, so it does not depend on
// earlier lines when read back.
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

// ReadLine takes the line back only if `seconds` is from 0 to 1; nothing is checked here.
std::string ScriptedInput::FrameTimeLine(long long frame, float seconds) {
    return std::to_string(frame) + " time " + FloatToText(seconds);
}

// Frame 7 at 1280 by 720 gives "7 screen 1280 720". Sides outside 64 to 8192 are written too, but
// refused on reading.
std::string ScriptedInput::ScreenLine(long long frame, int width, int height) {
    return std::to_string(frame) + " screen " + std::to_string(width) + " " + std::to_string(height);
}
