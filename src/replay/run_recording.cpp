/*
 * Turns a played run into a text file and reads such a file back into a checked Replay.
 * RunRecorder gathers odd time steps, screen changes, input and level notes in one list as they
 * happen; Save writes them after a header that describes the start, then closes the text with a
 * checksum line. LossRecording hooks a recorder and a level watcher to an engine and writes a file
 * when a level was lost. ReadReplay checks and parses the header lines, and PrepareReplayFolder
 * lays out the recorded data files for the new run. Writer and reader share header keys, hex
 * coding and checksum, so a change on one side needs the other changed too.
 */
#include "replay/run_recording.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "autoplay/level_watcher.h"
#include "content/level_file.h"
#include "engine/engine.h"
#include "engine/scripted_input.h"
#include "engine/services/service_support.h"
#include "engine/storage/settings_database.h"
#include "platform/files.h"
#include "platform/stored_settings.h"
#include "platform/text.h"
#include "replay/replay_options.h"

namespace {

// Format 2's checksum covers its end line's frame too; format 1 files still read, the frame of
// their end line unchecked.
constexpr int kFormat = 2;
// ReadReplay accepts formats from this one up to kFormat, while Save writes kFormat alone.
constexpr int kOldestFormat = 1;
constexpr const char* kDeviceIdFile = "device_id";
constexpr const char* kLocalDataFile = "data.dt";

}  // namespace

// FNV-1a over the bytes: enough to tell a cut or changed file from a whole one.
std::string RecordingChecksum(std::string_view bytes) {
    // Both constants are part of the file format: changing either makes recordings already saved
    // fail their checksum. The multiplication wraps modulo 2^64, which unsigned arithmetic
    // defines.
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    static const char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    // Fills from the right, lowest four bits first, so the text has 16 digits with leading zeros
    // kept: a hash of 0x1f ends in "1f" after fourteen zeros.
    for (int i = 15; i >= 0; --i, hash >>= 4) text[static_cast<size_t>(i)] = kDigits[hash & 15];
    return text;
}

// The frame goes in before the sum is taken, so the sum covers it: for frame 120 the hashed text
// ends in "#: end 120", and a space, the sum and a newline follow. The text passed in has to end
// with a newline, or the end line would not begin a line of its own and ReadReplay would not find
// it.
std::string SealRecording(std::string text, long long endFrame) {
    text += "#: end " + std::to_string(endFrame);
    std::string sum = RecordingChecksum(text);
    return text + " " + sum + "\n";
}

bool IsPlainReplayWord(std::string_view word) {
    if (word.empty() || word.size() > 64) return false;
    // Taking each byte as unsigned char matters, as isalnum is undefined for negative values.
    // "level_3-b" passes; "a/b" and "a b" do not.
    return std::all_of(word.begin(), word.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '_' || c == '+' || c == '-';
    });
}

namespace {

std::string ToHex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    // The unsigned type keeps the shift within 0 to 15 for bytes of 0x80 and above, so the table
    // index stays in range.
    for (unsigned char c : bytes) {
        text += kDigits[c >> 4];
        text += kDigits[c & 15];
    }
    return text;
}

// Reads back just what ToHex writes: an even count of lowercase digits, so "2f" gives 2 * 16 + 15
// = 47 while "2F" and "2f3" are refused. Empty text is valid and gives no bytes. After a failure
// `bytes` may hold the part decoded so far.
bool FromHex(const std::string& text, std::string& bytes) {
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    if (text.size() % 2 != 0) return false;
    bytes.clear();
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes += static_cast<char>(high * 16 + low);
    }
    return true;
}

bool IsStartStateFile(const std::string& name) {
    const auto& names = StartStateFileNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Takes a whole word as a decimal number. The end pointer refuses trailing characters as in "12x",
// and errno, cleared first because strtoll sets it only on failure, refuses values outside long
// long.
bool ParseNumber(const std::string& text, long long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && end == text.c_str() + text.size();
}

}  // namespace

// Capture and reading share this list: ReadStartStateFiles looks for these names, and ReadReplay
// refuses a data line with another name. Dropping a name therefore makes recordings that carry
// that file unreadable. The vector is built on the first call and lives until the program ends, so
// the reference stays valid.
const std::vector<std::string>& StartStateFileNames() {
    static const std::vector<std::string> names = {
        SettingsDatabase::kFileName,
        std::string(SettingsDatabase::kFileName) + "-wal",   // what a run that was cut off left unmerged
        kLocalDataFile,
        kDeviceIdFile,
        services::kConsentFileName,
        services::kSettingsFileName,   // the data folder's own service settings, over the shipped ones
    };
    return names;
}

std::vector<std::pair<std::string, std::string>> ReadStartStateFiles() {
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : StartStateFileNames()) {
        std::string path = DataFolder::File(name), bytes, error;
        // is_symlink looks at the link itself, not its target, so a link that Exists does not
        // report still goes on to DataFolder::Read, which decides.
        if (!Files::Exists(path) && !std::filesystem::is_symlink(path)) continue;
        // The game itself reads it as it reads any file of its kind: what it refuses (a device, a
        // file past its kind's size), the recording leaves out, as the run starts without it.
        if (DataFolder::Read(name, bytes, &error)) files.emplace_back(name, std::move(bytes));
    }
    return files;
}

// Hashes one text made of the asset files' names, sizes and contents. Paths are taken relative to
// the asset folder, so where the program is installed does not change the result.
std::string ContentFingerprint() {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    const std::string folder = AssetFolder::Path();
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec)) names.push_back(fs::relative(it->path(), folder, ec).string());
    }
    // Directory iteration has no fixed order; without the sort the same files could give different
    // fingerprints.
    std::sort(names.begin(), names.end());
    std::string all;
    for (const std::string& name : names) {
        std::string bytes;
        Files::ReadAll(Files::Join(folder, name), bytes);
        // Name and size mark where each file begins and ends, so moving bytes from one file to the
        // next changes the hash. A file "a" holding "bc" adds "a", newline, "2", newline, "bc".
        all += name + '\n' + std::to_string(bytes.size()) + '\n' + bytes;
    }
    return RecordingChecksum(all);
}

RunStart CaptureRunStart(unsigned long long seed, const std::string& scene) {
    // Closed first, so that all it holds is in its file and none in a journal beside it.
    StoredSettings::Reopen();
    RunStart start;
    start.version = CONVOY_VERSION;
    start.content = ContentFingerprint();
    start.seed = seed;
    start.scene = scene;
    start.dataFiles = ReadStartStateFiles();
    return start;
}

// ---- recording ----

RunRecorder::RunRecorder(RunStart start)
    : start_(std::move(start)), screenWidth_(start_.width), screenHeight_(start_.height) {
    // A few minutes of play without growing.
    entries_.reserve(1 << 16);
}

void RunRecorder::FrameBegins(long long frame, float unscaledDelta, int screenWidth, int screenHeight) {
    // Runs before anything of the new frame is noted, when the entries hold the lost frame's input
    // complete.
    if (!pendingLosses_.empty()) Flush();
    currentFrame_ = frame;
    // An ordinary step of 1/60 second gets no entry, which keeps the file small. The cast is
    // needed: 1/60 has no exact binary form, so the float compared with the double would differ on
    // every frame and log a line each time.
    if (unscaledDelta != static_cast<float>(1.0 / 60.0)) {
        entries_.push_back({Entry::Kind::FrameTime, frame});
        entries_.back().seconds = unscaledDelta;
    }
    // Compared with the last size seen, which begins as the header's size, so a line appears only
    // where the size changes.
    if (screenWidth != screenWidth_ || screenHeight != screenHeight_) {
        screenWidth_ = screenWidth;
        screenHeight_ = screenHeight;
        entries_.push_back({Entry::Kind::Screen, frame});
        entries_.back().width = screenWidth;
        entries_.back().height = screenHeight;
    }
}

void RunRecorder::EventApplied(long long frame, const InputEvent& event) {
    // A key the game has no name for reaches nothing.
    if ((event.type == InputEvent::Type::KeyDown || event.type == InputEvent::Type::KeyUp) && event.key == Key::Unknown) return;
    entries_.push_back({Entry::Kind::Event, frame, event});
}

void RunRecorder::NoteLevel(long long frame, const std::string& line) {
    entries_.push_back({Entry::Kind::Level, frame});
    // The index is taken before the push, so the first note gets 0. Entries hold an index instead
    // of the text, which spares the many input entries a string each.
    entries_.back().note = notes_.size();
    notes_.push_back(line);
}

// Builds the whole text in memory and leaves the recorder unchanged, so one run can be saved
// several times with different end frames, as Flush does for each loss.
bool RunRecorder::Save(const std::string& path, long long endFrame, std::string& error, std::optional<long long> lostFrame,
                       long long levelStartFrame) const {
    std::string text;
    text += "# A recorded run of Convoy. Play it again with: convoy --replay FILE\n";
    // Has to stay the first "#:" line, since ReadReplay refuses any other header line before it.
    text += "#: replay " + std::to_string(kFormat) + "\n";
    text += "#: version " + start_.version + "\n";
    text += "#: content " + start_.content + "\n";
    text += "#: seed " + std::to_string(start_.seed) + "\n";
    text += "#: scene " + start_.scene + "\n";
    text += "#: screen " + std::to_string(start_.width) + " " + std::to_string(start_.height) + "\n";
    text += std::string("#: headless ") + (start_.headless ? "yes" : "no") + "\n";
    // This line and the debug and lead-in lines are written only when they differ from RunStart's
    // defaults; the reader keeps the default where a line is absent.
    if (!start_.services) text += "#: services no\n";
    if (start_.debug) text += "#: debug yes\n";
    if (start_.leadInFrames > 0) text += "#: lead-in " + std::to_string(start_.leadInFrames) + " " + start_.leadInScene + "\n";
    for (const auto& [name, bytes] : start_.dataFiles) {
        // The byte count lets the reader notice hex that lost digits: "abc" is written as "3
        // 616263". An empty file gives 0 and no third word, which ReadReplay accepts.
        text += "#: data " + name + " " + std::to_string(bytes.size()) + " " + ToHex(bytes) + "\n";
    }
    for (const auto& [name, json] : start_.levelScenes) {
        text += "#: level-scene " + name + " " + std::to_string(json.size()) + " " + ToHex(json) + "\n";
    }
    for (const Entry& e : entries_) {
        // Stopping at the first later frame relies on entries being added in frame order. With
        // endFrame 120, everything of frame 120 is kept and the first entry of 121 ends the loop.
        if (e.frame > endFrame) break;
        switch (e.kind) {
            case Entry::Kind::Event: text += ScriptedInput::EventLine(e.frame, e.event); break;
            case Entry::Kind::FrameTime: text += ScriptedInput::FrameTimeLine(e.frame, e.seconds); break;
            case Entry::Kind::Screen: text += ScriptedInput::ScreenLine(e.frame, e.width, e.height); break;
            case Entry::Kind::Level: text += "#: level " + std::to_string(e.frame) + " " + notes_[e.note]; break;
        }
        text += '\n';
    }
    // Added before sealing, so the checksum covers it too.
    if (lostFrame) text += "#: lost " + std::to_string(*lostFrame) + " " + std::to_string(levelStartFrame) + "\n";
    return Files::WriteAtomic(path, SealRecording(std::move(text), endFrame), &error);
}

void RunRecorder::SaveLossWhenFrameEnds(std::string path, long long levelStartFrame) {
    // The frame is stored now because currentFrame_ will have moved on if later frames begin
    // before another call needs it.
    pendingLosses_.push_back({std::move(path), currentFrame_, levelStartFrame});
}

void RunRecorder::Flush() {
    std::vector<PendingLoss> due;
    // The list is emptied before any file is written, so each loss is tried once, and a loss
    // queued from within saveFailed_ does not disturb the loop.
    due.swap(pendingLosses_);
    for (const PendingLoss& loss : due) {
        std::string error;
        // The lost frame is also the end frame, so the file stops there. A failed write is
        // reported and the remaining losses are still written.
        if (!Save(loss.path, loss.frame, error, loss.frame, loss.levelStartFrame) && saveFailed_) saveFailed_(error);
    }
}

LossRecording::LossRecording(Engine& engine, RunStart start, std::string path)
    : engine_(engine), recorder_(std::move(start)), watcher_(std::make_unique<LevelWatcher>()), path_(std::move(path)) {
    // The callback captures `this`, so the object must stay where it was built; its copy
    // operations are deleted.
    watcher_->SetReporter([this](const AutopilotLevelResult& result) {
        long long frame = engine_.GetClock().frame;
        recorder_.NoteLevel(frame, Autopilot::SummaryLine(result));
        // Each level result is noted, but only the first loss is kept. A lostFrame_ of 0 stands
        // for no loss yet.
        if (result.won || lostFrame_ > 0) return;
        lostFrame_ = frame;
        levelStartFrame_ = watcher_->LevelStartFrame();
    });
    engine_.AddInputSource(watcher_.get());
    engine_.SetInputRecorder(&recorder_);
}

// The engine was given plain pointers to both members, so they are detached before the members are
// destroyed. The engine must outlive this object.
LossRecording::~LossRecording() {
    engine_.SetInputRecorder(nullptr);
    engine_.RemoveInputSource(watcher_.get());
}

bool LossRecording::Finish(std::string& error) {
    // Detaching first means no further frame adds entries; the destructor repeats this harmlessly.
    engine_.SetInputRecorder(nullptr);
    if (lostFrame_ <= 0) return true;
    // Saves up to the lost frame, not the play's last one: a loss on frame 900 in a play of 1000
    // frames drops the input of the last 100.
    return recorder_.Save(path_, lostFrame_, error, lostFrame_, levelStartFrame_);
}

// ---- reading ----

bool ReadReplay(const std::string& path, Replay& replay, std::string& error) {
    // Clears what an earlier read left behind, such as data files, which would otherwise be
    // appended to.
    replay = Replay{};
    replay.path = path;
    std::string readError;
    if (!Files::ReadAll(path, replay.text, &readError, {ScriptedInput::kMaxFileBytes, Files::kPipeWaitMs})) {
        error = readError;
        return false;
    }
    const std::string& text = replay.text;
    // Gives the offset of the last line that begins with the prefix, or 0 if the file itself
    // begins with it. The newline in the search keeps a match in the middle of a line from
    // counting.
    auto lineStart = [&](const std::string& prefix) {
        if (text.rfind(prefix, 0) == 0) return size_t{0};
        size_t at = text.rfind("\n" + prefix);
        return at == std::string::npos ? at : at + 1;
    };
    if (lineStart("#: replay ") == std::string::npos) {
        error = path + ": not a recorded run (no '#: replay' line)";
        return false;
    }
    // The end line closes the file: without it the recording was cut short.
    size_t endAt = lineStart("#: end ");
    // Only white space may follow the end line. An end line without its own newline also passes:
    // the first search gives npos, and searching from there finds nothing.
    if (endAt == std::string::npos || text.find_first_not_of(" \t\r\n", text.find('\n', endAt)) != std::string::npos) {
        error = path + ": cut short or damaged: it does not end with its '#: end' line";
        return false;
    }

    std::string line;
    int number = 0;
    int formatRead = 0;
    // Marks the header lines a replay cannot do without. The content line is not among them, so a
    // file lacking it leaves that field empty.
    bool format = false, version = false, seed = false, scene = false, screen = false;
    auto fail = [&](const std::string& why) {
        error = path + ":" + std::to_string(number) + ": " + why;
        return false;
    };
    // Line by line in place: a recording may be tens of megabytes.
    for (size_t start = 0; start < text.size();) {
        size_t stop = text.find('\n', start);
        if (stop == std::string::npos) stop = text.size();
        line.assign(text, start, stop - start);
        start = stop + 1;
        ++number;
        // Input lines are passed over here; they stay in replay.text for the script reader.
        if (line.rfind("#:", 0) != 0) continue;
        std::istringstream words(line.substr(2));
        std::string key;
        words >> key;
        std::vector<std::string> args;
        for (std::string w; words >> w;) args.push_back(w);
        // Also stores the number, so the conditions below fill `a` and `b` as they are tested. The
        // range checks must follow these calls in the && chain.
        auto number_at = [&](size_t i, long long& value) { return i < args.size() && ParseNumber(args[i], value); };
        long long a = 0, b = 0;
        if (key == "replay") {
            if (!number_at(0, a)) return fail("expected the replay format's number");
            if (a < kOldestFormat || a > kFormat) {
                error = path + ": written in replay format " + std::to_string(a) + "; this convoy reads formats " +
                        std::to_string(kOldestFormat) + " to " + std::to_string(kFormat);
                return false;
            }
            formatRead = static_cast<int>(a);
            format = true;
        } else if (!format) {
            return fail("expected '#: replay " + std::to_string(kFormat) + "' before any other '#:' line");
        } else if ((key == "version" || key == "scene" || key == "level-scene" || key == "lead-in") && !args.empty() &&
                   !IsPlainReplayWord(args[key == "lead-in" && args.size() > 1 ? 1 : 0])) {
            // A lead-in line's name is its second word, after the frame count, hence index 1. With
            // a single word that word is checked instead, and the line is then refused by the last
            // branch.
            return fail("the " + key + " " + QuoteForLine(args[key == "lead-in" && args.size() > 1 ? 1 : 0], 40) +
                        " is no plain name");
        } else if (key == "version" && args.size() == 1) {
            replay.start.version = args[0];
            version = true;
        } else if (key == "content" && args.size() == 1) {
            replay.start.content = args[0];
        } else if (key == "seed" && args.size() == 1 && args[0][0] != '-') {
            // The seed uses the full unsigned 64-bit range, which ParseNumber cannot hold.
            // strtoull would accept "-1" and wrap it to the largest value, so the condition above
            // turns away a leading minus.
            char* end = nullptr;
            errno = 0;
            replay.start.seed = std::strtoull(args[0].c_str(), &end, 10);
            if (errno != 0 || *end) return fail("expected the seed, a whole number from 0");
            seed = true;
        } else if (key == "scene" && args.size() == 1) {
            replay.start.scene = args[0];
            scene = true;
        } else if (key == "screen" && args.size() == 2 && number_at(0, a) && number_at(1, b) && a >= 64 && b >= 64 &&
                   a <= 8192 && b <= 8192) {
            replay.start.width = static_cast<int>(a);
            replay.start.height = static_cast<int>(b);
            screen = true;
        } else if (key == "headless" && args.size() == 1 && (args[0] == "yes" || args[0] == "no")) {
            replay.start.headless = args[0] == "yes";
        } else if (key == "services" && args.size() == 1 && (args[0] == "yes" || args[0] == "no")) {
            replay.start.services = args[0] == "yes";
        } else if (key == "debug" && args.size() == 1 && (args[0] == "yes" || args[0] == "no")) {
            replay.start.debug = args[0] == "yes";
        } else if (key == "lead-in" && args.size() == 2 && number_at(0, a) && a >= 1 && a <= 1000000) {
            replay.start.leadInFrames = static_cast<int>(a);
            replay.start.leadInScene = args[1];
        } else if (key == "level-scene" && (args.size() == 2 || args.size() == 3)) {
            std::string json;
            if (!number_at(1, a) || !FromHex(args.size() == 3 ? args[2] : "", json) || static_cast<long long>(json.size()) != a) {
                return fail("the level file of " + QuoteForLine(args[0], 40) + " is damaged");
            }
            // Parsed only to test it: a bad level file is refused here instead of in the middle of
            // a run. The text itself is what gets stored.
            LevelDescription level;
            std::string why;
            if (!ParseLevelText(json, args[0], level, why)) return fail("its level file is no good: " + why);
            replay.start.levelScenes.emplace_back(args[0], std::move(json));
        } else if (key == "data" && (args.size() == 2 || args.size() == 3)) {
            // PrepareReplayFolder joins this name to the folder and writes there, so names off the
            // list stop here.
            if (!IsStartStateFile(args[0])) return fail(QuoteForLine(args[0], 40) + " is no data folder file a run starts from");
            std::string bytes;
            if (!number_at(1, a) || !FromHex(args.size() == 3 ? args[2] : "", bytes) || static_cast<long long>(bytes.size()) != a) {
                return fail("the data of " + QuoteForLine(args[0], 40) + " is damaged");
            }
            for (const auto& file : replay.start.dataFiles) {
                if (file.first == args[0]) return fail(QuoteForLine(args[0], 40) + " is given twice");
            }
            replay.start.dataFiles.emplace_back(args[0], std::move(bytes));
        } else if (key == "level" && args.size() >= 2 && number_at(0, a) && a >= 1) {
            // Keeps the note's own spacing, which the split words have lost. For "#: level 812 won
            // early" the search finds "812", and skipping its three characters and one space
            // leaves "won early".
            std::string rest = line.substr(line.find(args[0], 2) + args[0].size() + 1);
            replay.levels.emplace_back(a, rest);
        } else if (key == "lost" && args.size() == 2 && number_at(0, a) && number_at(1, b) && a >= 1 && b >= 0) {
            replay.lostFrame = a;
            replay.levelStartFrame = b;
        } else if (key == "end" && args.size() == 2 && number_at(0, a) && a > kMostFrames) {
            return fail("it says it ran " + std::to_string(a) + " frames, more than a run may (" + std::to_string(kMostFrames) + ")");
        } else if (key == "end" && args.size() == 2 && number_at(0, a) && a >= 0) {
            // Must match what SealRecording hashed. In "#: end 120 <sum>" the last space is at
            // offset 10, so format 2 covers everything up to and including "#: end 120"; format 1
            // stops where the end line begins.
            size_t covered = formatRead >= 2 ? endAt + line.rfind(' ') : endAt;
            if (args[1] != RecordingChecksum(std::string_view(text).substr(0, covered))) {
                error = path + ": damaged: its checksum does not match what it holds (changed or cut short)";
                return false;
            }
            replay.endFrame = a;
        } else {
            return fail(QuoteForLine("#: " + key, 40) + " is no header line this convoy knows, or its values are wrong");
        }
    }
    if (!version || !seed || !scene || !screen) {
        // Names the first missing line in this fixed order, even if several are absent.
        error = path + ": the header misses its " +
                std::string(!version ? "version" : !seed ? "seed" : !scene ? "scene" : "screen") + " line";
        return false;
    }
    return true;
}

bool PrepareReplayFolder(const RunStart& start, std::string& folder, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Three cases: no name given makes a scratch folder, a folder with content is refused, and an
    // empty or missing one goes on to CreateFolders.
    if (folder.empty()) {
        folder = Files::MakeScratchFolder("convoy-replay", &error);
        if (folder.empty()) return false;
    } else if (fs::exists(folder, ec) && !fs::is_empty(folder, ec)) {
        error = "'" + folder + "' is not empty: a replay plays in an empty data folder, never in one with saved data";
        return false;
    } else if (!Files::CreateFolders(folder, &error)) {
        return false;
    }
    for (const auto& [name, bytes] : start.dataFiles) {
        // A failed write stops here with the earlier files still in place and `folder` still
        // naming them, so the caller can remove it.
        if (!Files::WriteAtomic(Files::Join(folder, name), bytes, &error)) return false;
    }
    return true;
}

void RemoveReplayFolder(const std::string& folder) { Files::RemoveScratchFolder(folder); }

// Scene "level7", seed 42, index 2 and profile "fast" give "level7-fast-seed42-2.replay"; with
// index 0 and no profile it is "level7-seed42.replay".
std::string LossFileName(const std::string& scene, unsigned long long seed, int index, const std::string& profile) {
    std::string name = scene;
    if (!profile.empty()) name += "-" + profile;
    name += "-seed" + std::to_string(seed);
    if (index > 0) name += "-" + std::to_string(index);
    return name + ".replay";
}
