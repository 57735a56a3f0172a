// The app's persistent data folder and whole-file access. A whole-file write replaces the old
// file in one step (temporary file, checked writes, fsync, rename), so a crash never leaves half
// a file; a read has a size cap for its kind and never blocks on a pipe for ever.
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
    // False when no folder is set and the environment names none (HOME unset or relative, no
    // absolute XDG_DATA_HOME): a run then refuses to start rather than write where it stands.
    static bool Named();
    // An empty path goes back to the environment's choice.
    static void SetPath(const std::string& folder);
    // Path() joined with a file name.
    static std::string File(const std::string& name);
    // What a file of the folder may hold, by its name: far above what the game writes there
    // (settings.db and its log 64 MiB, data.dt 16 MiB, services.json 1 MiB, the consent flags
    // 64 KiB, device_id 4 KiB), so a sparse file or a link to a device is refused, not read.
    static size_t MaxBytes(const std::string& name);
    // A file of the folder, read as its kind allows: an ordinary file only, at most MaxBytes.
    static bool Read(const std::string& name, std::string& contents, std::string* error = nullptr);
    // Changes each time the folder is set, so a holder of an open file can tell it moved.
    static unsigned long long Generation();
    // For the data inspector: while on, the folder is not created, and what lives in it is read
    // as it lies and never written (the stored settings open for reading only).
    static void SetReadOnly(bool readOnly);
    static bool ReadOnly();
};

// The game's own read-only files (levels, level groups, service settings): the folder set
// (--assets), else ../share/convoy/assets from the program's own folder when it is installed,
// else the source tree's the program was built from.
class AssetFolder {
public:
    static std::string Path();
    // An empty path goes back to the built-in folder.
    static void SetPath(const std::string& folder);
    static std::string File(const std::string& name);
};

// What one read may take. Every kind of file has its own cap, far above what the game writes, so
// a sparse file or a device that never ends is refused before it fills memory.
struct ReadLimit {
    size_t maxBytes = size_t{256} << 20;
    // A pipe (`<(cat level.json)`, a FIFO) is read without blocking, waiting at most this long for
    // each piece of data; 0 refuses it as what it is, as for every file in the data folder.
    int pipeWaitMs = 0;
};

class Files {
public:
    // How long a reader of a file named on the command line waits for a pipe's next data.
    static constexpr int kPipeWaitMs = 10000;

    static bool Exists(const std::string& path);
    // Whole file into `contents`; on failure `error` (when given) says why, naming the path. Only
    // an ordinary file (or a pipe, where the limit allows one) is read; a folder, a device or a
    // file longer than the limit is refused.
    static bool ReadAll(const std::string& path, std::string& contents, std::string* error = nullptr,
                        const ReadLimit& limit = {});
    // Replaces the file atomically, through a temporary file of our own beside it that is renamed
    // over the target only once all of it is on disk; the old file stays whole when anything
    // fails (a full disk, a read-only folder). Only an ordinary file or a new name is replaced.
    static bool WriteAtomic(const std::string& path, std::string_view contents, std::string* error = nullptr);
    // Adds to the end of the file (created when missing), flushed before returning.
    static bool Append(const std::string& path, std::string_view contents, std::string* error = nullptr);
    static bool CreateFolders(const std::string& path, std::string* error = nullptr);
    // A new empty folder of our own, "<prefix>-XXXXXX" in `base` (the system's temporary folder
    // when empty). Empty when none can be made, `error` saying why and where. The folder is
    // marked as this process's while it lives; one of the same prefix whose process is gone (a
    // kill) is removed first. SIGINT and SIGTERM remove the live ones before the process ends.
    static std::string MakeScratchFolder(const std::string& prefix, std::string* error = nullptr,
                                         const std::string& base = "");
    // Removes a folder MakeScratchFolder made, with all it holds.
    static void RemoveScratchFolder(const std::string& folder);
    static bool Remove(const std::string& path, std::string* error = nullptr);
    // True when a write to `path` would land in an ordinary file: an existing regular file, or a
    // new name in an existing folder we may write, on a real file system. A folder, a symbolic
    // link, a device, a pipe or a kernel pseudo-file is refused with a reason naming the path.
    // Every output the program is told to write is checked so before any work begins.
    static bool IsOrdinaryFilePath(const std::string& path, std::string* error = nullptr);
    static std::string Join(const std::string& folder, const std::string& name);
    // The folder a file's path names: "." for a bare file name, "/" for one at the root.
    static std::string FolderOf(const std::string& path);
};
