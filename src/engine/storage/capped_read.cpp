// Files::ReadAll: a whole file read within its kind's size cap, and a pipe read without blocking
// on a writer that never comes.
#include "platform/files.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/storage/file_errors.h"

using file_errors::Reason;
using file_errors::SetError;

namespace {
std::string TooLarge(const std::string& path, size_t maxBytes) {
    return "cannot read '" + path + "': it is larger than " + std::to_string(maxBytes) + " bytes";
}

// Adds what one read gave, unless it takes the data past the cap: a file may grow while it is
// read, and a pipe may never end.
bool AppendWithinCap(std::string& data, const char* piece, ssize_t n, const std::string& path, size_t maxBytes,
                     std::string* error) {
    if (static_cast<size_t>(n) > maxBytes - data.size()) {
        SetError(error, TooLarge(path, maxBytes));
        return false;
    }
    data.append(piece, static_cast<size_t>(n));
    return true;
}

// A pipe's data as it comes, without blocking on a writer that never writes: each wait for more
// is bounded, and a pipe that nobody ever writes reads as no data at all.
bool ReadPipe(int fd, const std::string& path, std::string& data, std::string* error, const ReadLimit& limit) {
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            if (!AppendWithinCap(data, buffer, n, path, limit.maxBytes, error)) return false;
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
            const bool neverWritten = ready == 0 && data.empty() && n == 0;
            SetError(error, "cannot read '" + path + "': " +
                                (neverWritten ? "it is a pipe with nothing written to it" : "the pipe sent no more data") +
                                " within " + std::to_string(limit.pipeWaitMs / 1000.0).substr(0, 4) + " s");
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
        if (!AppendWithinCap(data, buffer, n, path, limit.maxBytes, error)) return false;
    }
    contents = std::move(data);
    return true;
}
