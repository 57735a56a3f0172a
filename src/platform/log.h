// The engine log: debug, information, warning and error lines. Warnings and errors go to stderr
// (information too when asked for); with a log file every line is written there as JSON (time,
// frame, level, text).
#pragma once

#include <functional>
#include <string>
#include <vector>

enum class LogLevel { Debug, Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;
    double time;      // game time
    long long frame;
};

class Log {
public:
    static void Debug(const std::string& text);
    static void Info(const std::string& text);
    static void Warning(const std::string& text);
    static void Error(const std::string& text);
    static void Write(LogLevel level, const std::string& text);

    // Every line of every level as a JSON object, one a line, in an ordinary file (emptied first;
    // never a link, a device or a pipe). False when it is no such file or cannot be opened;
    // `error` then says why, naming the path. A line that cannot be written (a full disk) is said
    // once on stderr, and no later line is written.
    static bool OpenFile(const std::string& path, std::string* error = nullptr);
    // False when some line of the file could not be written: the run must not end as a success.
    static bool CloseFile();
    // Warning by default: a player's console shows what went wrong, not what went on.
    static void SetStderrLevel(LogLevel minimum);
    static LogLevel StderrLevel();
    static const char* LevelName(LogLevel level);
};

// Collects log lines while it lives; tests read them back.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogEntry>& Entries() const { return entries_; }
    bool Contains(const std::string& text, LogLevel level) const;
    bool Contains(const std::string& text) const;
    int Count(const std::string& text) const;
    std::vector<std::string> Texts() const;
    void Clear() { entries_.clear(); }

private:
    friend class Log;
    std::vector<LogEntry> entries_;
};
