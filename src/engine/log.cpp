/*
 * Sends each message to up to three places: stderr when its level reaches the threshold, an
 * optional file with one JSON object per line, and every registered LogCapture. One function-local
 * state holds the threshold, the file and the capture list, so the settings apply to the whole
 * process. Entries are stamped from the current engine's clock.
 */
#include "platform/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "platform/files.h"

namespace {
struct LogState {
    LogLevel stderrLevel = LogLevel::Warning;
    std::unique_ptr<std::ofstream> file;
    std::vector<LogCapture*> captures;
};
LogState& State() {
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
    // Messages written while there is no current engine keep time 0 and frame 0.
    LogEntry entry{level, text, 0.0, 0};
    if (Engine* engine = Engine::CurrentOrNull()) {
        entry.time = engine->GetClock().gameTime;
        entry.frame = engine->GetClock().frame;
    }
    if (level >= state.stderrLevel) {
        std::cerr << "[" << LevelName(level) << "] " << text << "\n";
    }
    if (state.file) {
        // By default dump throws on text that is not valid UTF-8; the replace handler writes a
        // substitute character instead, so such a message still reaches the file.
        nlohmann::json line = {{"time", entry.time}, {"frame", entry.frame}, {"level", LevelName(level)}, {"text", text}};
        *state.file << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        // Flushing after each line hands it to the system at once, so a later crash does not lose
        // it.
        state.file->flush();
    }
    for (LogCapture* capture : state.captures) capture->entries_.push_back(entry);
}

void Log::Debug(const std::string& text) { Write(LogLevel::Debug, text); }
void Log::Info(const std::string& text) { Write(LogLevel::Info, text); }
void Log::Warning(const std::string& text) { Write(LogLevel::Warning, text); }
void Log::Error(const std::string& text) { Write(LogLevel::Error, text); }

bool Log::OpenFile(const std::string& path, std::string* error) {
    // Checked before opening: truncating a device or a kernel file is not ours to do.
    std::string reason;
    if (!Files::IsOrdinaryFilePath(path, &reason)) {
        if (error) *error = reason;
        return false;
    }
    auto file = std::make_unique<std::ofstream>(path, std::ios::out | std::ios::trunc);
    if (!*file) {
        if (error) *error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    // Replaced only once the new file is open: after a failure, logging goes on into the earlier
    // file.
    State().file = std::move(file);
    return true;
}

void Log::CloseFile() { State().file.reset(); }

void Log::SetStderrLevel(LogLevel minimum) { State().stderrLevel = minimum; }

LogLevel Log::StderrLevel() { return State().stderrLevel; }

LogCapture::LogCapture() { State().captures.push_back(this); }

// The list holds bare pointers, so a capture has to leave it before it dies, or the next Write
// would append to freed memory.
LogCapture::~LogCapture() {
    auto& captures = State().captures;
    std::erase(captures, this);
}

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
