// Files::MakeScratchFolder and Files::RemoveScratchFolder: folders of our own that go with the
// process that made them, by its owner lock, at a signal that ends it, or at the next start.
#include "platform/files.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "engine/storage/file_errors.h"

using file_errors::Reason;
using file_errors::SetError;

namespace {
// A scratch folder holds a locked file for as long as the process that made it lives (its forked
// children share the lock); a folder whose lock can be taken belongs to no running process.
constexpr const char* kOwnerFile = ".owner";
// A folder of ours without the owner file is one whose maker died between making it and locking
// it, or an older build's; it is left alone for this long in case its maker is still starting.
constexpr auto kUnownedScratchAge = std::chrono::minutes(10);

struct ScratchEntry {
    std::atomic<bool> used{false};
    pid_t owner = 0;
    int lockFd = -1;
    char path[4096] = {};
};
constexpr int kMaxScratch = 16;
ScratchEntry gScratch[kMaxScratch];
std::mutex gScratchMutex;

// The folder's raw entries as the kernel gives them (linux_dirent64), with no allocation, so a
// signal handler may call it. The browser's file system has no such call and no signals to
// handle: there it reads nothing and the scratch folder goes at the next start.
long ReadFolderEntries(int fd, char* buffer, size_t size) {
#if defined(__linux__)
    return ::syscall(SYS_getdents64, fd, buffer, size);
#else
    (void)fd, (void)buffer, (void)size;
    return 0;
#endif
}

// Async-signal-safe removal of a folder and what it holds, a few levels deep, by raw system calls.
void RemoveTreeAt(int parent, const char* name, int depth) {
    if (depth > 8) return;
    int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        alignas(8) char buffer[4096];
        for (;;) {
            long n = ReadFolderEntries(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            for (long offset = 0; offset < n;) {
                struct Entry {
                    unsigned long long ino;
                    long long off;
                    unsigned short reclen;
                    unsigned char type;
                    char name[1];
                };
                auto* entry = reinterpret_cast<Entry*>(buffer + offset);
                offset += entry->reclen;
                const char* child = entry->name;
                if (child[0] == '.' && (child[1] == 0 || (child[1] == '.' && child[2] == 0))) continue;
                if (entry->type == DT_DIR) RemoveTreeAt(fd, child, depth + 1);
                else ::unlinkat(fd, child, 0);
            }
        }
        ::close(fd);
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

void RemoveScratchOnSignal(int signal) {
    const pid_t self = ::getpid();
    for (ScratchEntry& entry : gScratch) {
        if (entry.used.load() && entry.owner == self) RemoveTreeAt(AT_FDCWD, entry.path, 0);
    }
    // Then the signal does what it would have done.
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

void CatchEndingSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction old {};
            if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
            struct sigaction action {};
            action.sa_handler = RemoveScratchOnSignal;
            sigemptyset(&action.sa_mask);
            ::sigaction(signal, &action, nullptr);
        }
    });
}

void RemoveAbandonedScratch(const std::string& base, const std::string& prefix) {
    std::error_code ec;
    const uid_t me = ::geteuid();
    for (std::filesystem::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + 7 || name.compare(0, prefix.size() + 1, prefix + "-") != 0) continue;
        std::string path = it->path().string();
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != me) continue;
        int fd = ::open(Files::Join(path, kOwnerFile).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        bool abandoned = false;
        if (fd >= 0) {
            abandoned = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            ::close(fd);
        } else {
            auto age = std::filesystem::file_time_type::clock::now() - std::filesystem::last_write_time(path, ec);
            abandoned = !ec && age > kUnownedScratchAge;
        }
        std::error_code ignored;
        if (abandoned) std::filesystem::remove_all(path, ignored);
    }
}
}  // namespace

std::string Files::MakeScratchFolder(const std::string& prefix, std::string* error, const std::string& base) {
    std::string where = base;
    if (where.empty()) {
        // TMPDIR may name a folder that is not there; the unchecked form would throw.
        std::error_code ec;
        where = std::filesystem::temp_directory_path(ec).string();
        if (ec) {
            SetError(error, "cannot make a scratch folder: no temporary folder to make it in (" + ec.message() + ")");
            return {};
        }
    }
    RemoveAbandonedScratch(where, prefix);
    std::string pattern = Join(where, prefix + "-XXXXXX");
    // The signals are caught, and the folder known to the handler, from the moment it exists to
    // the moment it goes: made in its entry's own buffer, marked in use at once, and only then
    // given its owner file.
    CatchEndingSignals();
    std::lock_guard<std::mutex> lock(gScratchMutex);
    ScratchEntry* entry = nullptr;
    for (ScratchEntry& e : gScratch) {
        if (!e.used.load() && pattern.size() < sizeof e.path) {
            entry = &e;
            break;
        }
    }
    char unregistered[4096];
    char* made = entry ? entry->path : unregistered;
    if (pattern.size() >= sizeof unregistered) {
        SetError(error, "cannot make a scratch folder in '" + where + "': the path is too long");
        return {};
    }
    std::memcpy(made, pattern.c_str(), pattern.size() + 1);
    if (!::mkdtemp(made)) {
        SetError(error, Reason("cannot make a scratch folder in", where, errno));
        return {};
    }
    pattern = made;
    if (entry) {
        entry->owner = ::getpid();
        entry->used.store(true);
    }
    int fd = ::open(Join(pattern, kOwnerFile).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX) != 0) {
        ::close(fd);
        fd = -1;
    }
    // Past sixteen at once the lock is simply kept open for the run: the folder is still ours.
    if (entry) entry->lockFd = fd;
    return pattern;
}

void Files::RemoveScratchFolder(const std::string& folder) {
    if (folder.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::lock_guard<std::mutex> lock(gScratchMutex);
    for (ScratchEntry& entry : gScratch) {
        if (!entry.used.load() || folder != entry.path) continue;
        entry.used.store(false);
        if (entry.lockFd >= 0) ::close(entry.lockFd);
        entry.lockFd = -1;
    }
}
