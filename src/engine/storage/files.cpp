/*
 * Decides where the data and asset folders are and does the file work on them. The data folder's
 * path is worked out on first use and kept in a mutex-guarded state, whose generation number tells
 * caches elsewhere when to reread. Whole-file writes go through a locked temporary that is renamed
 * over the target, and preparing the data folder removes temporaries that nobody has locked.
 * Failures come back as a result plus an optional error text.
 */
#include "platform/files.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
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
    // Means that creation was tried since the last change, whether or not it succeeded.
    bool created = false;
    bool readOnly = false;
    // Starts at 1, so a cache whose own number starts at 0 does not match before its first read.
    unsigned long long generation = 1;
};

DataFolderState& State() {
    static DataFolderState state;
    return state;
}

// XDG_DATA_HOME counts only as an absolute path: "/data" gives "/data/convoy", while "data" is
// passed over for "$HOME/.local/share/convoy". With neither variable usable, the folder is
// relative to the working directory.
std::string FromEnvironment() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return Files::Join(xdg, "convoy");
    const char* home = std::getenv("HOME");
    if (home && *home) return Files::Join(Files::Join(home, ".local/share"), "convoy");
    return "convoy-data";
}

// Takes the error number as an argument because errno may be overwritten by calls made between the
// failure and the message.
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
        // Drops what was written: if 4 of 10 bytes went out, the next round starts at the fifth.
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// A whole-file write goes through "<name>.tmp-XXXXXX" beside its target.
bool IsTemporaryName(const std::string& name) {
    constexpr size_t kSuffix = 11;   // ".tmp-" and six letters or digits
    // "save.json.tmp-a1B2c3" has 20 characters, so ".tmp-" is looked for at position 9. A bare
    // ".tmp-a1B2c3" has no target name before the suffix and does not count.
    if (name.size() <= kSuffix || name.compare(name.size() - kSuffix, 5, ".tmp-") != 0) return false;
    for (size_t i = name.size() - 6; i < name.size(); ++i) {
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
}

// The writer holds a lock on its temporary file until it is renamed into place. One removed by a
// tidying folder between its creation and the lock is made again.
int CreateLockedTemporary(const std::string& path, std::string& temp) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Built anew each round, because mkstemp overwrites the X's with the name it chose.
        temp = path + ".tmp-XXXXXX";
        int fd = ::mkstemp(temp.data());
        if (fd < 0) return -1;
        if (::flock(fd, LOCK_EX) != 0) return fd;   // no locks here; nobody can tidy it away either
        struct stat st;
        // A link count of 0 means the name was removed before the lock was obtained. The
        // descriptor still works, but there would be nothing to rename.
        if (::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
        ::close(fd);
    }
    // The caller builds its message from errno, which would otherwise be left from an unrelated
    // call.
    errno = EAGAIN;
    return -1;
}

// A write killed before its rename leaves its temporary file behind. A temporary that nobody holds
// a lock on belongs to no running write, so it goes.
void RemoveAbandonedTemporaries(const std::string& folder) {
    std::error_code ec;
    int removed = 0;
    // The error_code forms make an unreadable folder end the loop, where the plain ones would
    // throw.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!IsTemporaryName(name)) continue;
        std::string path = it->path().string();
        // O_NOFOLLOW refuses a symbolic link with a matching name, and O_NONBLOCK keeps a pipe
        // with such a name from blocking the open.
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st;
        // The order matters: the lock is tried without waiting, and a file whose writer holds it
        // is left alone. Unlinking happens under the lock, so a writer waiting for it finds a link
        // count of 0 in CreateLockedTemporary and starts again.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::unlink(path.c_str()) == 0) {
            ++removed;
        }
        ::close(fd);
    }
    if (removed > 0) {
        Log::Info("Data folder: removed " + std::to_string(removed) + " temporary file" + (removed > 1 ? "s" : "") +
                  " left by an interrupted write in '" + folder + "'");
    }
}

// The kernel's own file systems look like files but a write there changes kernel state or
// vanishes; nothing of ours belongs there.
bool OnKernelFileSystem(const std::string& path) {
#if defined(__linux__)
    struct statfs fs;
    // If the file system cannot be determined, the path is treated as an ordinary one.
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

// Creates and tidies the folder on the first call after a change, then just returns the stored
// path. The mutex is not recursive, so nothing called while it is held may ask for Path() or
// another DataFolder function that locks it.
std::string DataFolder::Path() {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.resolved.empty()) s.resolved = s.chosen.empty() ? FromEnvironment() : s.chosen;
    // In read-only mode the path is still returned, but the folder is neither created nor tidied.
    if (!s.created && !s.readOnly) {
        std::string error;
        if (Files::CreateFolders(s.resolved, &error)) {
            s.created = true;
            RemoveAbandonedTemporaries(s.resolved);
        } else {
            Log::Error("Data folder: " + error);
            s.created = true;   // one line per folder, not one per access
        }
    }
    return s.resolved;
}

// An empty name goes back to the environment's choice. The generation moves even if the folder is
// the same, so cached contents are read again.
void DataFolder::SetPath(const std::string& folder) {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.chosen = folder;
    s.resolved.clear();
    s.created = false;
    ++s.generation;
}

std::string DataFolder::File(const std::string& name) { return Files::Join(Path(), name); }

void DataFolder::SetReadOnly(bool readOnly) {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.readOnly == readOnly) return;
    s.readOnly = readOnly;
    // Makes the next Path() call create and tidy the folder if writing has just been allowed.
    s.created = false;
    ++s.generation;   // what was opened the other way is opened again
}

bool DataFolder::ReadOnly() {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.readOnly;
}

// Callers store this number beside what they read and compare it later; a difference means that
// the folder or its mode was set anew.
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

// Falls back to the folder fixed at build time while none has been chosen.
std::string AssetFolder::Path() {
    const std::string& chosen = ChosenAssetFolder();
    return chosen.empty() ? std::string(CONVOY_DEFAULT_ASSETS_DIR) : chosen;
}

void AssetFolder::SetPath(const std::string& folder) { ChosenAssetFolder() = folder; }

std::string AssetFolder::File(const std::string& name) { return Files::Join(Path(), name); }

// True for folders and other non-files as well. A path that cannot be examined, for instance for
// lack of permission, counts as absent.
bool Files::Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Collects into a local buffer first, so contents is left untouched on every failure.
bool Files::ReadAll(const std::string& path, std::string& contents, std::string* error, size_t maxBytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetError(error, Reason("cannot open", path, errno));
        return false;
    }
    struct stat st;
    // Opening a folder for reading succeeds on Linux and only read() would fail, so it is caught
    // here with a clearer message.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        SetError(error, "cannot read '" + path + "': it is a folder");
        return false;
    }
    std::string data;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            SetError(error, Reason("cannot read", path, e));
            return false;
        }
        if (n == 0) break;
        // data never grows past maxBytes, so the subtraction cannot wrap. With a limit of 10 and 8
        // bytes held, 3 more exceed the 2 left and the read is refused; exactly 2 would pass.
        if (static_cast<size_t>(n) > maxBytes - data.size()) {
            ::close(fd);
            SetError(error, "cannot read '" + path + "': it is larger than " + std::to_string(maxBytes) + " bytes");
            return false;
        }
        data.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    contents = std::move(data);
    return true;
}

// Readers of the target see either the old contents or the complete new ones. On failure the old
// file stays and the temporary is removed.
bool Files::WriteAtomic(const std::string& path, std::string_view contents, std::string* error) {
    // The temporary file sits beside the target so the rename stays within one file system.
    std::string temp;
    int fd = CreateLockedTemporary(path, temp);
    if (fd < 0) {
        SetError(error, Reason("cannot write", path, errno));
        return false;
    }
    ::fchmod(fd, 0644);
    // Synced before the rename; otherwise a crash could leave the final name pointing at data that
    // never reached the disk.
    bool ok = WriteFully(fd, contents) && ::fsync(fd) == 0;
    int e = errno;
    // Renamed while still locked, so a folder tidied meanwhile never takes it for abandoned. The
    // data is already on disk, so closing has nothing left to fail on.
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        e = errno;
    }
    ::close(fd);
    if (!ok) {
        ::unlink(temp.c_str());
        SetError(error, Reason("cannot write", path, e));
        return false;
    }
    // The rename itself is only durable once the folder's entry is on disk.
    int dir = ::open(Files::FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failing to open or sync the folder is not reported as an error, since the new file is
    // already in place.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    lasting_storage::Written();
    return true;
}

// Adds at the end and creates the file if needed. Unlike WriteAtomic it works on the target
// directly and does not sync, so a failed write may leave part of the contents behind.
bool Files::Append(const std::string& path, std::string_view contents, std::string* error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        SetError(error, Reason("cannot open", path, errno));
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
    // The error code is tested and not the return value, because create_directories also returns
    // false when the folder already exists.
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
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards. An
    // empty result means failure.
    std::string pattern = Join(where, prefix + "-XXXXXX");
    if (!::mkdtemp(pattern.data())) {
        SetError(error, Reason("cannot make a scratch folder in", where, errno));
        return {};
    }
    return pattern;
}

bool Files::Remove(const std::string& path, std::string* error) {
    // A file that is already gone counts as removed.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        SetError(error, Reason("cannot remove", path, errno));
        return false;
    }
    return true;
}

// An existing path must be a regular file. A missing one is accepted if its folder exists, so the
// caller can create it; any other stat failure is an error.
bool Files::IsOrdinaryFilePath(const std::string& path, std::string* error) {
    if (path.empty()) {
        SetError(error, "the file name is empty");
        return false;
    }
    struct stat st;
    std::string where = path;
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            SetError(error, "'" + path + "' is a folder, not a file");
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            SetError(error, "'" + path + "' is a device, pipe or socket, not an ordinary file");
            return false;
        }
    } else if (errno != ENOENT) {
        SetError(error, Reason("cannot open", path, errno));
        return false;
    } else {
        where = Files::FolderOf(path);
        // For a missing "out/new.json" the folder "out" has to exist; for a plain "new.json" it is
        // the working directory, ".".
        if (::stat(where.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            SetError(error, "cannot open '" + path + "': its folder '" + where + "' does not exist");
            return false;
        }
    }
    // Tests the file itself if it exists, otherwise the folder it would be created in.
    if (OnKernelFileSystem(where)) {
        SetError(error, "'" + path + "' is a kernel pseudo-file, not an ordinary file");
        return false;
    }
    return true;
}

// Adds a slash only where one is needed: "/a" and "/a/" both give "/a/b" for "b". An empty folder
// leaves the name as it is.
std::string Files::Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives ".", so the result can
// always be opened as a path.
std::string Files::FolderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}
