// The small file operations: whether a path exists, making and removing, whether a write would
// land in an ordinary file, and joining and splitting paths.
#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include "engine/storage/file_errors.h"

using file_errors::Reason;
using file_errors::SetError;

namespace {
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

// True for folders and other non-files as well. A path that cannot be examined, for instance for
// lack of permission, counts as absent.
bool Files::Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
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

bool Files::Remove(const std::string& path, std::string* error) {
    // A file that is already gone counts as removed.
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
