#include "platform/files.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <csignal>
#include <dirent.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include "engine/storage/lasting_storage.h"
#include "platform/log.h"

namespace {
struct DataFolderState {
    std::mutex mutex;
    std::string chosen;          // set by SetPath; empty: from the environment
    std::string resolved;        // last path handed out
    bool created = false;
    bool readOnly = false;
    unsigned long long generation = 1;
};

DataFolderState& State() {
    static DataFolderState state;
    return state;
}

// Empty when the environment names no folder: the caller refuses to run rather than guess one.
std::string FromEnvironment() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return Files::Join(xdg, "convoy");
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return Files::Join(Files::Join(home, ".local/share"), "convoy");
    return "";
}

std::string Reason(const std::string& what, const std::string& path, int error) {
    return what + " '" + path + "': " + std::strerror(error);
}

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Writes the whole buffer, retrying short writes and interrupted calls.
bool WriteFully(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// A whole-file write goes through "<name>.convoy-tmp-XXXXXX" beside its target. Only a name of
// exactly that shape is ever taken for one of ours: a user's "notes.tmp-backup" is no temporary.
constexpr std::string_view kTemporaryMarker = ".convoy-tmp-";
constexpr size_t kTemporaryLetters = 6;

bool IsTemporaryName(std::string_view name, std::string_view target = {}) {
    const size_t suffix = kTemporaryMarker.size() + kTemporaryLetters;
    if (name.size() <= suffix) return false;
    std::string_view base = name.substr(0, name.size() - suffix);
    if (!target.empty() && base != target) return false;
    if (name.substr(base.size(), kTemporaryMarker.size()) != kTemporaryMarker) return false;
    for (size_t i = name.size() - kTemporaryLetters; i < name.size(); ++i) {
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
}

// The writer holds a lock on its temporary file until it is renamed into place. One removed by a
// tidying folder between its creation and the lock is made again.
int CreateLockedTemporary(const std::string& path, std::string& temp) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        temp = path + std::string(kTemporaryMarker) + "XXXXXX";
        int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        if (::flock(fd, LOCK_EX) != 0) return fd;   // no locks here; nobody can tidy it away either
        struct stat st;
        if (::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

// A write killed before its rename leaves its temporary file behind. A temporary of ours that
// nobody holds a lock on belongs to no running write, so it goes: all of them in `folder`, or
// only those of the file named `target` there.
int RemoveAbandonedTemporaries(const std::string& folder, std::string_view target = {}) {
    std::error_code ec;
    int removed = 0;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!IsTemporaryName(name, target)) continue;
        std::string path = it->path().string();
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::unlink(path.c_str()) == 0) {
            ++removed;
        }
        ::close(fd);
    }
    return removed;
}

// Each target's folder is tidied of its own old temporaries once a run, at its first write.
void TidyBeforeFirstWrite(const std::string& path) {
    static std::mutex mutex;
    static std::set<std::string> tidied;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!tidied.insert(path).second) return;
    }
    auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!name.empty()) RemoveAbandonedTemporaries(Files::FolderOf(path), name);
}

// ---- scratch folders ----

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

// The kernel's own file systems look like files but a write there changes kernel state or
// vanishes; nothing of ours belongs there.
bool OnKernelFileSystem(const std::string& path) {
#if defined(__linux__)
    struct statfs fs;
    if (::statfs(path.c_str(), &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
        case BPF_FS_MAGIC:
        case DEVPTS_SUPER_MAGIC:
        case EFIVARFS_MAGIC:
        case PSTOREFS_MAGIC: return true;
        default: return false;
    }
#else
    (void)path;
    return false;
#endif
}
}  // namespace

std::string DataFolder::Path() {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.resolved.empty()) s.resolved = s.chosen.empty() ? FromEnvironment() : s.chosen;
    if (!s.created && !s.readOnly) {
        std::string error;
        if (Files::CreateFolders(s.resolved, &error)) {
            s.created = true;
            int removed = RemoveAbandonedTemporaries(s.resolved);
            if (removed > 0) {
                Log::Info("Data folder: removed " + std::to_string(removed) + " temporary file" + (removed > 1 ? "s" : "") +
                          " left by an interrupted write in '" + s.resolved + "'");
            }
        } else {
            Log::Error("Data folder: " + error);
            s.created = true;   // one line per folder, not one per access
        }
    }
    return s.resolved;
}

bool DataFolder::Named() {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return !s.chosen.empty() || !FromEnvironment().empty();
}

void DataFolder::SetPath(const std::string& folder) {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.chosen = folder;
    s.resolved.clear();
    s.created = false;
    ++s.generation;
}

std::string DataFolder::File(const std::string& name) { return Files::Join(Path(), name); }

size_t DataFolder::MaxBytes(const std::string& name) {
    static const std::pair<const char*, size_t> kinds[] = {
        {"settings.db", size_t{64} << 20},          {"settings.db-wal", size_t{64} << 20},
        {"data.dt", size_t{16} << 20},              {"services.json", size_t{1} << 20},
        {"services_consent.json", size_t{64} << 10}, {"device_id", size_t{4} << 10},
    };
    for (const auto& [kind, bytes] : kinds) {
        if (name == kind) return bytes;
    }
    return ReadLimit{}.maxBytes;
}

bool DataFolder::Read(const std::string& name, std::string& contents, std::string* error) {
    return Files::ReadAll(File(name), contents, error, {MaxBytes(name)});
}

void DataFolder::SetReadOnly(bool readOnly) {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.readOnly == readOnly) return;
    s.readOnly = readOnly;
    s.created = false;
    ++s.generation;   // what was opened the other way is opened again
}

bool DataFolder::ReadOnly() {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.readOnly;
}

unsigned long long DataFolder::Generation() {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.generation;
}

namespace {
std::string& ChosenAssetFolder() {
    static std::string folder;
    return folder;
}
}  // namespace

namespace {
// An installed program finds its assets at ../share/convoy/assets from its own folder, wherever
// the tree was installed or moved; one run from its build folder uses the source tree's.
std::string BuiltInAssetFolder() {
    static const std::string folder = [] {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
        std::error_code ec;
        std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec) {
            std::filesystem::path installed = program.parent_path().parent_path() / "share" / "convoy" / "assets";
            if (std::filesystem::is_directory(installed / "levels", ec)) return installed.string();
        }
#endif
        return std::string(CONVOY_DEFAULT_ASSETS_DIR);
    }();
    return folder;
}
}  // namespace

std::string AssetFolder::Path() {
    const std::string& chosen = ChosenAssetFolder();
    return chosen.empty() ? BuiltInAssetFolder() : chosen;
}

void AssetFolder::SetPath(const std::string& folder) { ChosenAssetFolder() = folder; }

std::string AssetFolder::File(const std::string& name) { return Files::Join(Path(), name); }

bool Files::Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

namespace {
std::string TooLarge(const std::string& path, size_t maxBytes) {
    return "cannot read '" + path + "': it is larger than " + std::to_string(maxBytes) + " bytes";
}

// A pipe's data as it comes, without blocking on a writer that never writes: each wait for more
// is bounded, and a pipe that nobody ever writes reads as no data at all.
bool ReadPipe(int fd, const std::string& path, std::string& data, std::string* error, const ReadLimit& limit) {
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            if (static_cast<size_t>(n) > limit.maxBytes - data.size()) {
                SetError(error, TooLarge(path, limit.maxBytes));
                return false;
            }
            data.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n == 0 && !data.empty()) return true;   // the writer closed its end
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            SetError(error, Reason("cannot read", path, errno));
            return false;
        }
        // Nothing yet: a writer still to come (n == 0 on a FIFO nobody has opened) or one that is
        // slow. Either way the wait ends.
        struct pollfd p {fd, POLLIN, 0};
        int ready = ::poll(&p, 1, limit.pipeWaitMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            if (ready == 0 && data.empty() && n == 0) {
                SetError(error, "cannot read '" + path + "': it is a pipe with nothing written to it within " +
                                    std::to_string(limit.pipeWaitMs / 1000.0).substr(0, 4) + " s");
            } else {
                SetError(error, "cannot read '" + path + "': the pipe sent no more data within " +
                                    std::to_string(limit.pipeWaitMs / 1000.0).substr(0, 4) + " s");
            }
            return false;
        }
        if ((p.revents & (POLLHUP | POLLERR)) && !(p.revents & POLLIN)) return true;   // closed: what came is all
    }
}
}  // namespace

bool Files::ReadAll(const std::string& path, std::string& contents, std::string* error, const ReadLimit& limit) {
    // Without blocking: opening a FIFO with no writer would wait for one for ever.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        SetError(error, Reason("cannot open", path, errno));
        return false;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        SetError(error, Reason("cannot read", path, errno));
        return false;
    }
    std::string data;
    if (S_ISDIR(st.st_mode)) {
        SetError(error, "cannot read '" + path + "': it is a folder");
        return false;
    }
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        if (limit.pipeWaitMs <= 0) {
            SetError(error, "cannot read '" + path + "': it is a pipe, not an ordinary file");
            return false;
        }
        if (!ReadPipe(fd, path, data, error, limit)) return false;
        contents = std::move(data);
        return true;
    }
    if (!S_ISREG(st.st_mode)) {
        SetError(error, "cannot read '" + path + "': it is a device, not an ordinary file");
        return false;
    }
    // A sparse file of many gigabytes says so before a byte of it is read.
    if (static_cast<unsigned long long>(st.st_size) > limit.maxBytes) {
        SetError(error, TooLarge(path, limit.maxBytes));
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    data.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            SetError(error, Reason("cannot read", path, errno));
            return false;
        }
        if (n == 0) break;
        // It may grow while being read.
        if (static_cast<size_t>(n) > limit.maxBytes - data.size()) {
            SetError(error, TooLarge(path, limit.maxBytes));
            return false;
        }
        data.append(buffer, static_cast<size_t>(n));
    }
    contents = std::move(data);
    return true;
}

bool Files::WriteAtomic(const std::string& path, std::string_view contents, std::string* error) {
    // Nothing but an ordinary file or a new name is replaced: a rename over a device node, a link
    // or a folder's name would put a file where something else was.
    if (!IsOrdinaryFilePath(path, error)) return false;
    TidyBeforeFirstWrite(path);
    // The temporary file sits beside the target so the rename stays within one file system.
    std::string temp;
    int fd = CreateLockedTemporary(path, temp);
    if (fd < 0) {
        SetError(error, Reason("cannot write", path, errno));
        return false;
    }
    ::fchmod(fd, 0644);
    bool ok = WriteFully(fd, contents) && ::fsync(fd) == 0;
    int e = errno;
    // Renamed while still locked, so a folder tidied meanwhile never takes it for abandoned.
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        e = errno;
    }
    if (::close(fd) != 0 && ok) {
        // Some file systems tell of a failed write only here; the rename already happened, but
        // the caller must not think the file whole.
        ok = false;
        e = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        SetError(error, Reason("cannot write", path, e));
        return false;
    }
    // The rename itself is only durable once the folder's entry is on disk.
    int dir = ::open(Files::FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    lasting_storage::Written();
    return true;
}

bool Files::Append(const std::string& path, std::string_view contents, std::string* error) {
    // Without blocking: a FIFO with no reader would hold the open for ever. Only an ordinary file
    // is added to.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        SetError(error, Reason("cannot open", path, errno));
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        SetError(error, "cannot write '" + path + "': it is not an ordinary file");
        return false;
    }
    bool ok = WriteFully(fd, contents);
    int e = errno;
    ::close(fd);
    if (!ok) SetError(error, Reason("cannot write", path, e));
    return ok;
}

bool Files::CreateFolders(const std::string& path, std::string* error) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec)) {
        SetError(error, "cannot create folder '" + path + "': a file of that name is in the way");
        return false;
    }
    std::filesystem::create_directories(path, ec);
    if (ec) {
        SetError(error, "cannot create folder '" + path + "': " + ec.message());
        return false;
    }
    return true;
}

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

bool Files::Remove(const std::string& path, std::string* error) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        SetError(error, Reason("cannot remove", path, errno));
        return false;
    }
    return true;
}

bool Files::IsOrdinaryFilePath(const std::string& path, std::string* error) {
    if (path.empty()) {
        SetError(error, "the file name is empty");
        return false;
    }
    struct stat st;
    // The name itself, not what a link names: a link replaced by our file, or a file written
    // through a link into some other place, is not what was asked for.
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            SetError(error, "'" + path + "' is a folder, not a file");
            return false;
        }
        if (S_ISLNK(st.st_mode)) {
            SetError(error, "'" + path + "' is a symbolic link, not an ordinary file");
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            SetError(error, "'" + path + "' is a device, pipe or socket, not an ordinary file");
            return false;
        }
    } else if (errno != ENOENT) {
        SetError(error, Reason("cannot open", path, errno));
        return false;
    }
    std::string where = Files::FolderOf(path);
    if (::stat(where.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetError(error, "cannot open '" + path + "': its folder '" + where + "' does not exist");
        return false;
    }
    if (OnKernelFileSystem(where)) {
        SetError(error, "'" + path + "' is a kernel pseudo-file, not an ordinary file");
        return false;
    }
    if (::access(where.c_str(), W_OK) != 0) {
        SetError(error, "cannot write '" + path + "': its folder '" + where + "' cannot be written (" + std::strerror(errno) + ")");
        return false;
    }
    return true;
}

std::string Files::Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string Files::FolderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}
