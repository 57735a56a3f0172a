/*
 * Sends a log entry to stderr if its level is high enough, to an optional file as one JSON object
 * per line, and to the captures alive at that moment. The three share one process-wide state.
 * OpenFile swaps in a new file once it is ready, Write appends to it until the first failure, and
 * CloseFile tells whether the file got everything.
 */
#include "platform/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "platform/files.h"

namespace {
// A file of -1 means none is open. The captures are not owned: they enter and leave the list in
// their own constructor and destructor.
struct LogState {
    LogLevel stderrLevel = LogLevel::Warning;
    int file = -1;
    std::string path;
    bool failed = false;   // a line did not reach the file; none is written after it
    std::vector<LogCapture*> captures;
};

// Writes the whole line or reports why not.
bool WriteLine(int fd, std::string_view line, int& error) {
    // One write may take part of the line, so the loop goes on with the rest: 60 of 100 bytes
    // written leaves 40 for the next call.
    while (!line.empty()) {
        ssize_t n = ::write(fd, line.data(), line.size());
        // Interrupted by a signal before anything was written: try again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A result of 0 sets no errno, so it is reported as a full disk.
            error = n < 0 ? errno : ENOSPC;
            return false;
        }
        line.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Speaks once per file and straight to stderr, so the message shows whatever the minimum level is.
void FileFailed(LogState& state, int error) {
    if (state.failed) return;
    state.failed = true;
    std::cerr << "convoy: --log: cannot write '" << state.path << "': " << std::strerror(error)
              << "; the log stops here\n";
}
LogState& State() {
    // Built at first use, so logging works during static initialisation too.
    static LogState state;
    return state;
}
}  // namespace

const char* Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::Write(LogLevel level, const std::string& text) {
    auto& state = State();
    LogEntry entry{level, text, 0.0, 0};
    // Without an engine the entry keeps time 0 and frame 0.
    if (Engine* engine = Engine::CurrentOrNull()) {
        entry.time = engine->GetClock().gameTime;
        entry.frame = engine->GetClock().frame;
    }
    // The comparison needs the values of LogLevel to rise with severity.
    if (level >= state.stderrLevel) {
        std::cerr << "[" << LevelName(level) << "] " << text << "\n";
    }
    if (state.file >= 0 && !state.failed) {
        nlohmann::json line = {{"time", entry.time}, {"frame", entry.frame}, {"level", LevelName(level)}, {"text", text}};
        int error = 0;
        // Newlines in the text come out escaped, which keeps an entry on one line. With the
        // replace handler, invalid UTF-8 becomes a replacement character; the default handler
        // would throw out of the logging call.
        if (!WriteLine(state.file, line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n", error)) {
            FileFailed(state, error);
        }
    }
    // Captures get entries of any level, including those too low for stderr.
    for (LogCapture* capture : state.captures) capture->entries_.push_back(entry);
}

void Log::Debug(const std::string& text) { Write(LogLevel::Debug, text); }
void Log::Info(const std::string& text) { Write(LogLevel::Info, text); }
void Log::Warning(const std::string& text) { Write(LogLevel::Warning, text); }
void Log::Error(const std::string& text) { Write(LogLevel::Error, text); }

// On failure the file in use before stays open and in use. The error pointer may be null.
bool Log::OpenFile(const std::string& path, std::string* error) {
    // Checked before opening: truncating a device or a kernel file is not ours to do.
    std::string reason;
    if (!Files::IsOrdinaryFilePath(path, &reason)) {
        if (error) *error = reason;
        return false;
    }
    // Opened as the name itself (a link planted since the check is refused, not followed) and
    // checked again once open, then emptied: only an ordinary file of ours is ever truncated.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        if (error) *error = "'" + path + "' is not an ordinary file";
        return false;
    }
    if (fd < 0 || ::ftruncate(fd, 0) != 0) {
        // The message is built before the close, which could overwrite errno.
        if (error) *error = "cannot write '" + path + "': " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    // Done only now that the new file is ready; it also resets the failure mark of the old one.
    CloseFile();
    auto& state = State();
    state.file = fd;
    state.path = path;
    state.failed = false;
    return true;
}

// True when no file was open or no write or close failed, false when lines were lost.
bool Log::CloseFile() {
    auto& state = State();
    if (state.file < 0) return true;
    // Some file systems report a failed write only at the close.
    if (::close(state.file) != 0 && !state.failed) FileFailed(state, errno);
    // Forgotten even if the close failed: a second close could hit a descriptor number since given
    // to another file.
    state.file = -1;
    // Read before the mark is reset for the next file.
    bool whole = !state.failed;
    state.failed = false;
    return whole;
}

void Log::SetStderrLevel(LogLevel minimum) { State().stderrLevel = minimum; }

LogLevel Log::StderrLevel() { return State().stderrLevel; }

LogCapture::LogCapture() { State().captures.push_back(this); }

// Without this, Write would append to a destroyed capture.
LogCapture::~LogCapture() {
    auto& captures = State().captures;
    std::erase(captures, this);
}

// Compares the whole text, not a part of it.
bool LogCapture::Contains(const std::string& text, LogLevel level) const {
    for (const auto& e : entries_) {
        if (e.level == level && e.text == text) return true;
    }
    return false;
}

bool LogCapture::Contains(const std::string& text) const { return Count(text) > 0; }

int LogCapture::Count(const std::string& text) const {
    int n = 0;
    for (const auto& e : entries_) n += e.text == text ? 1 : 0;
    return n;
}

std::vector<std::string> LogCapture::Texts() const {
    std::vector<std::string> out;
    for (const auto& e : entries_) out.push_back(e.text);
    return out;
}
