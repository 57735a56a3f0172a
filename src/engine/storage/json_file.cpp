// The parser reports every token to a callback before it builds anything with it; the callback
// keeps the path to where the parser is, refuses nesting and duplicate keys there, and lets each
// library exception become a line that says where in the file it happened.
#include "platform/json_file.h"

#include <new>
#include <unordered_set>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"

namespace {
using Json = nlohmann::json;
using Event = Json::parse_event_t;

// A refusal of our own, thrown out of the parser's callback.
struct Refusal {
    // The tracker fills this in at the throw, so the handler can print it without asking the
    // tracker again.
    std::string path;
    std::string message;
};

// Decides whether a key can follow a dot in a path: only ASCII letters, digits and underscores,
// not empty and not starting with a digit. So "a1" passes, while "1a" and "a b" do not.
bool PlainName(std::string_view key) {
    if (key.empty() || (key[0] >= '0' && key[0] <= '9')) return false;
    for (char c : key) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!letter) return false;
    }
    return true;
}

// Holds one frame for each container still open, outermost first. A tracker follows one parse,
// since its frames carry over from event to event.
class PathTracker {
public:
    bool OnEvent(Event event, Json& parsed) {
        switch (event) {
            case Event::object_start:
            case Event::array_start:
                // Checked before the push, so the frames never outnumber kMaxDepth: the container
                // that would be one too many is refused.
                if (frames_.size() >= static_cast<size_t>(JsonFile::kMaxDepth)) {
                    throw Refusal{Path(), "nested deeper than " + std::to_string(JsonFile::kMaxDepth) + " levels"};
                }
                // Must come before the push: the new container counts as an element of its parent,
                // and afterwards back() would be the container itself.
                BeginValue();
                frames_.emplace_back().array = event == Event::array_start;
                break;
            case Event::key: {
                Frame& object = frames_.back();
                object.key = parsed.get<std::string>();
                // Reopens the member before the duplicate check, so that Path() in the refusal
                // ends with the repeated key.
                object.valueDone = false;
                // Without this the library would accept the repeated key and keep just one of its
                // values.
                if (!object.keys.insert(object.key).second) throw Refusal{Path(), "the key appears twice"};
                break;
            }
            case Event::value:
                // A scalar has no separate start and end events, so both steps happen here.
                BeginValue();
                EndValue();
                break;
            case Event::object_end:
            case Event::array_end:
                // Popped first, so that EndValue marks the member of the parent that held this
                // container.
                frames_.pop_back();
                EndValue();
                break;
        }
        // False would make the library drop the value from the result; refusals are thrown
        // instead.
        return true;
    }

    // Where the parser is: inside a container, the element or key being read; between two, the
    // one that comes next.
    std::string Path() const {
        std::string path = "$";
        for (size_t i = 0; i < frames_.size(); ++i) {
            const Frame& f = frames_[i];
            bool inner = i + 1 < frames_.size();
            if (f.array) {
                // After two finished elements started is 2, so a bad third token is reported at
                // [2]. If the second element is itself an open container, started is also 2 but
                // the path goes through [1].
                path = JsonPathIndex(path, inner ? f.started - 1 : f.started);
            } else if (!f.keys.empty() && (inner || !f.valueDone)) {
                // Once a member's value is done the next key is not known yet, so the path stops
                // at the object.
                path = JsonPathKey(path, f.key);
            }
        }
        return path;
    }

private:
    struct Frame {
        bool array = false;
        size_t started = 0;   // elements begun so far
        std::string key;      // the latest key
        bool valueDone = false;
        std::unordered_set<std::string> keys;
    };

    void BeginValue() {
        if (!frames_.empty() && frames_.back().array) ++frames_.back().started;
    }
    void EndValue() {
        if (!frames_.empty() && !frames_.back().array) frames_.back().valueDone = true;
    }

    std::vector<Frame> frames_;
};

// The library's message without its "[json.exception.parse_error.101] " prefix.
std::string Detail(const char* what) {
    std::string_view text(what);
    if (!text.empty() && text.front() == '[') {
        auto close = text.find("] ");
        if (close != std::string_view::npos) text.remove_prefix(close + 2);
    }
    return EscapeForLine(text, 160);
}

// "number overflow parsing '1e999'": the number is what the line should show.
std::string OverflowedNumber(const char* what) {
    std::string_view text(what);
    auto open = text.find('\'');
    auto close = text.rfind('\'');
    // A single quote mark makes both searches land on the same place, so this also covers a
    // message without a pair.
    if (open == std::string_view::npos || close <= open) return Detail(what);
    return "the number " + EscapeForLine(text.substr(open + 1, close - open - 1), 40) + " is too large";
}
}  // namespace

bool JsonFile::Parse(std::string_view text, const std::string& source, Json& out, std::string& error) {
    if (text.size() > kMaxBytes) {
        error = source + ": " + std::to_string(text.size()) + " bytes is more than a JSON file of ours may hold (" +
                std::to_string(kMaxBytes) + ")";
        return false;
    }
    // Declared outside the try block so that the handlers can still ask where the parser stopped.
    PathTracker tracker;
    try {
        Json parsed = Json::parse(text.data(), text.data() + text.size(),
                                  [&tracker](int, Event event, Json& value) { return tracker.OnEvent(event, value); });
        // Reached only after a complete parse; on failure the caller's value is left as it was.
        out = std::move(parsed);
        return true;
    } catch (const Refusal& refusal) {
        error = source + ": " + refusal.path + ": " + refusal.message;
    } catch (const Json::parse_error& e) {
        error = source + ": " + tracker.Path() + ": not valid JSON: " + Detail(e.what());
    } catch (const Json::out_of_range& e) {
        // The library's id 406 is a number that does not fit. This handler and the one for parse
        // errors must precede the general one, which is their base class and would catch both.
        error = source + ": " + tracker.Path() + ": " + (e.id == 406 ? OverflowedNumber(e.what()) : Detail(e.what()));
    } catch (const Json::exception& e) {
        error = source + ": " + tracker.Path() + ": cannot be read: " + Detail(e.what());
    } catch (const std::bad_alloc&) {
        error = source + ": too large to read";
    }
    return false;
}

bool JsonFile::Read(const std::string& path, Json& out, std::string& error, Source source) {
    std::string text;
    // The size limit goes to the reader too, and only a Named source is given a wait for a pipe.
    if (!Files::ReadAll(path, text, &error, {kMaxBytes, source == Source::Named ? Files::kPipeWaitMs : 0})) return false;
    return Parse(text, path, out, error);
}

std::string JsonPathKey(const std::string& parent, std::string_view key) {
    // A plain key of up to 40 characters gives "$.speed"; a longer or unusual one is quoted in
    // brackets, so a dot inside a key cannot pass for a step in the path.
    if (key.size() <= 40 && PlainName(key)) return parent + "." + std::string(key);
    return parent + "[" + QuoteForLine(key, 40) + "]";
}

std::string JsonPathIndex(const std::string& parent, size_t index) { return parent + "[" + std::to_string(index) + "]"; }

std::string JsonShown(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string: return QuoteForLine(value.get_ref<const std::string&>(), 40);
        case Json::value_t::object: return "an object";
        case Json::value_t::array: return "an array";
        // Numbers, booleans and null are written as JSON; containers never get here, so their
        // contents are not spilled into the line.
        default: return value.dump();
    }
}
