// Files::WriteAtomic and Files::Append: a whole file replaced in one step through a locked
// temporary beside it, or data added to an ordinary file.
#include "engine/storage/whole_file_writes.h"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/storage/file_errors.h"
#include "engine/storage/lasting_storage.h"
#include "platform/files.h"

using file_errors::Reason;
using file_errors::SetError;

namespace {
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
}  // namespace

int whole_file_writes::RemoveAbandonedTemporaries(const std::string& folder, std::string_view target) {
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

namespace {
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
    if (!name.empty()) whole_file_writes::RemoveAbandonedTemporaries(Files::FolderOf(path), name);
}
}  // namespace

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
