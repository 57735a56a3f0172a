// A fresh data folder per test, removed afterwards, and a way to make a folder refuse writes
// (also for root, who ignores permission bits: the folder is then marked immutable).
#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/stored_settings.h"

class TempDataFolder {
public:
    TempDataFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/convoy-storage-XXXXXX";
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
        DataFolder::SetPath(path_);
        StoredSettings::Reopen();
    }
    ~TempDataFolder() {
        StoredSettings::Reopen();
        DataFolder::SetPath("");
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDataFolder(const TempDataFolder&) = delete;
    TempDataFolder& operator=(const TempDataFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return Files::Join(path_, name); }

private:
    std::string path_;
};

// While it lives no file can be made, renamed or removed in the folder.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string path) : path_(std::move(path)) {
        if (::geteuid() != 0) {
            active_ = ::chmod(path_.c_str(), 0555) == 0;
            return;
        }
        int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            active_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
            immutable_ = active_;
        }
        ::close(fd);
    }
    ~ReadOnlyFolder() {
        if (!active_) return;
        if (!immutable_) {
            ::chmod(path_.c_str(), 0755);
            return;
        }
        int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool Active() const { return active_; }

private:
    std::string path_;
    bool active_ = false;
    bool immutable_ = false;
};

// The transactions that reached a settings file's write-ahead log since it was emptied: each
// commit ends with one frame whose header holds the file's size in pages (0 in other frames).
inline int CommitsInLog(const std::string& db) {
    std::ifstream in(db + "-wal", std::ios::binary);
    std::string wal((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto word = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(wal[at])) << 24 | static_cast<uint8_t>(wal[at + 1]) << 16 |
               static_cast<uint8_t>(wal[at + 2]) << 8 | static_cast<uint8_t>(wal[at + 3]);
    };
    if (wal.size() < 32) return 0;
    const size_t frame = 24 + word(8);
    int commits = 0;
    for (size_t at = 32; at + frame <= wal.size(); at += frame) commits += word(at + 4) != 0 ? 1 : 0;
    return commits;
}

// Runs a shell command and gives back what it printed, without the last line break.
inline std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// Whether a line of this level holds the fragment.
inline bool HasLine(const LogCapture& log, const std::string& fragment, LogLevel level) {
    for (const auto& e : log.Entries()) {
        if (e.level == level && e.text.find(fragment) != std::string::npos) return true;
    }
    return false;
}
