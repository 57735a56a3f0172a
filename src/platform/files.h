// The app's persistent data folder and whole-file access. A whole-file write replaces the old
// file in one step (temporary file, flush, fsync, rename), so a crash never leaves half a file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What lives there: settings.db (the stored settings), data.dt (the local data file), device_id,
// and the service stand-ins' services.json, services_consent.json and *.jsonl records.
// `convoy --show-data` prints the first two and the consent flags.
class DataFolder {
public:
    // The folder, created when missing: the one set (--data-dir), else $XDG_DATA_HOME/convoy,
    // else ~/.local/share/convoy.
    static std::string Path();
    // An empty path goes back to the environment's choice.
    static void SetPath(const std::string& folder);
    // Path() joined with a file name.
    static std::string File(const std::string& name);
    // Changes each time the folder is set, so a holder of an open file can tell it moved.
    static unsigned long long Generation();
    // For the data inspector: while on, the folder is not created, and what lives in it is read
    // as it lies and never written (the stored settings open for reading only).
    static void SetReadOnly(bool readOnly);
    static bool ReadOnly();
};

// The game's own read-only files (levels, level groups, service settings): the folder set
// (--assets), else the one the program was built with.
class AssetFolder {
public:
    static std::string Path();
    // An empty path goes back to the built-in folder.
    static void SetPath(const std::string& folder);
    static std::string File(const std::string& name);
};

class Files {
public:
    static bool Exists(const std::string& path);
    // Whole file into `contents`; on failure `error` (when given) says why, naming the path. A
    // file longer than `maxBytes` (a device that never ends, too) is refused after that many.
    static bool ReadAll(const std::string& path, std::string& contents, std::string* error = nullptr,
                        size_t maxBytes = static_cast<size_t>(-1));
    // Replaces the file atomically; the old file stays as it was when anything fails.
    static bool WriteAtomic(const std::string& path, std::string_view contents, std::string* error = nullptr);
    // Adds to the end of the file (created when missing), flushed before returning.
    static bool Append(const std::string& path, std::string_view contents, std::string* error = nullptr);
    static bool CreateFolders(const std::string& path, std::string* error = nullptr);
    // A new empty folder of our own, "<prefix>-XXXXXX" in `base` (the system's temporary folder
    // when empty). Empty when none can be made, `error` saying why and where.
    static std::string MakeScratchFolder(const std::string& prefix, std::string* error = nullptr,
                                         const std::string& base = "");
    static bool Remove(const std::string& path, std::string* error = nullptr);
    // True when a write to `path` would land in an ordinary file: an existing regular file, or a
    // new one in an existing folder, on a real file system. A folder, a device, a pipe or a
    // kernel pseudo-file is refused with a reason naming the path.
    static bool IsOrdinaryFilePath(const std::string& path, std::string* error = nullptr);
    static std::string Join(const std::string& folder, const std::string& name);
    // The folder a file's path names: "." for a bare file name, "/" for one at the root.
    static std::string FolderOf(const std::string& path);
};
