// What the program writes and reads on a machine that does not play along: a device node, a link
// or a pipe where a file should be, a full disk, a file that never ends, a kill in the middle of a
// write. An output is whole or not there, the old file stays whole, a read ends, and what a killed
// writer left is gone by the next start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "platform/log.h"
#include "temp_data_folder.h"

namespace fs = std::filesystem;

namespace {
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A tiny file system of its own mounted on a folder of the test, full after a few kilobytes.
// Only root can mount; elsewhere the tests that need one say so and skip.
class FullFileSystem {
public:
    explicit FullFileSystem(const std::string& at) : at_(at) {
        fs::create_directories(at_);
        mounted_ = ::mount("convoy-test", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,nr_inodes=64") == 0;
        if (!mounted_) why_ = std::string("cannot mount a small file system here: ") + std::strerror(errno);
    }
    ~FullFileSystem() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }
    // Fills what room is left, so that the next write of any size fails.
    void Fill() {
        std::string block(4096, 'f');
        int fd = ::open(Files::Join(at_, "filler").c_str(), O_WRONLY | O_CREAT, 0644);
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {}
        if (fd >= 0) ::close(fd);
    }

private:
    std::string at_;
    bool mounted_ = false;
    std::string why_;
};
}  // namespace

TEST(Outputs, OnlyAnOrdinaryFileOrANewNameIsEverReplaced) {
    TempDataFolder folder;
    const std::string target = folder.File("target.txt");
    Put(target, "the link's target");
    fs::create_directory(folder.File("folder"));
    fs::create_symlink(target, folder.File("link"));
    ASSERT_EQ(::mkfifo(folder.File("fifo").c_str(), 0644), 0);
    // A device node of our own, never a real one: the same numbers as /dev/null.
    const bool device = ::mknod(folder.File("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    struct Case {
        const char* name;
        std::string says;
    } cases[] = {
        {"folder", "is a folder, not a file"},
        {"link", "is a symbolic link, not an ordinary file"},
        {"fifo", "is a device, pipe or socket, not an ordinary file"},
        {"null", "is a device, pipe or socket, not an ordinary file"},
        {"missing/new.txt", "its folder '" + folder.File("missing") + "' does not exist"},
    };
    for (const auto& c : cases) {
        if (std::string(c.name) == "null" && !device) {
            std::printf("[ skipped ] a device node: mknod is not allowed here\n");
            continue;
        }
        const std::string path = folder.File(c.name);
        std::string error;
        EXPECT_FALSE(Files::IsOrdinaryFilePath(path, &error)) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
        EXPECT_FALSE(Files::WriteAtomic(path, "new", &error)) << c.name;
        EXPECT_NE(error.find(path), std::string::npos) << c.name << ": " << error;
    }
    EXPECT_TRUE(fs::is_symlink(folder.File("link")));
    EXPECT_EQ(Slurp(target), "the link's target");
    EXPECT_TRUE(fs::is_fifo(folder.File("fifo")));
    if (device) {
        EXPECT_TRUE(fs::is_character_file(folder.File("null")));
    }
    EXPECT_EQ(Names(folder.Path()), device ? (std::vector<std::string>{"fifo", "folder", "link", "null", "target.txt"})
                                           : (std::vector<std::string>{"fifo", "folder", "link", "target.txt"}));

    std::string error;
    EXPECT_TRUE(Files::IsOrdinaryFilePath(target, &error)) << error;
    EXPECT_TRUE(Files::IsOrdinaryFilePath(folder.File("new.txt"), &error)) << error;
}

TEST(Outputs, AFullDiskLeavesTheOldFileWholeAndSaysSo) {
    TempDataFolder folder;
    const std::string at = folder.File("small");
    FullFileSystem small(at);
    if (!small.Mounted()) GTEST_SKIP() << small.Why();
    const std::string path = Files::Join(at, "picture.png");
    ASSERT_TRUE(Files::WriteAtomic(path, "the old picture"));
    small.Fill();
    std::string error;
    EXPECT_FALSE(Files::WriteAtomic(path, std::string(100000, 'p'), &error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_EQ(Slurp(path), "the old picture");
    EXPECT_EQ(Names(at), (std::vector<std::string>{"filler", "picture.png"})) << "no temporary stays behind";

    // The log: the first line it cannot write is said once on stderr, and the close says the
    // file is not whole.
    const std::string log = Files::Join(at, "run.jsonl");
    fs::remove(Files::Join(at, "filler"));
    Put(log, "");
    small.Fill();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Log::OpenFile(log, &error)) << error;
    for (int i = 0; i < 200; ++i) Log::Info("a line of the run that takes some room in the log " + std::to_string(i));
    EXPECT_FALSE(Log::CloseFile());
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("convoy: --log: cannot write '" + log + "': No space left on device"), std::string::npos) << said;
}

TEST(Outputs, TheLogNeverTruncatesWhatALinkNames) {
    TempDataFolder folder;
    const std::string target = folder.File("precious.txt");
    Put(target, "keep me");
    fs::create_symlink(target, folder.File("run.jsonl"));
    std::string error;
    EXPECT_FALSE(Log::OpenFile(folder.File("run.jsonl"), &error));
    EXPECT_NE(error.find("is a symbolic link"), std::string::npos) << error;
    EXPECT_EQ(Slurp(target), "keep me");
    EXPECT_TRUE(Log::CloseFile()) << "no file was open, so none lost a line";
}

TEST(Reads, EachKindHasACapAndNoReadWaitsForEver) {
    TempDataFolder folder;
    fs::create_symlink("/dev/zero", folder.File("zero"));
    ASSERT_EQ(::mkfifo(folder.File("fifo").c_str(), 0644), 0);
    {
        // 64 GiB that take no room: the size says so before a byte is read.
        int fd = ::open(folder.File("sparse").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{64} << 30), 0);
        ::close(fd);
    }
    Put(folder.File("small"), "0123456789");
    struct Case {
        const char* name;
        ReadLimit limit;
        std::string says;   // empty: read whole
    } cases[] = {
        {"zero", {}, "it is a device, not an ordinary file"},
        {"zero", {size_t{1} << 20, 1}, "it is a device, not an ordinary file"},
        {"sparse", {}, "it is larger than 268435456 bytes"},
        {"fifo", {}, "it is a pipe, not an ordinary file"},
        // Nobody ever writes to it: the wait for data ends.
        {"fifo", {1024, 1}, "it is a pipe with nothing written to it within"},
        {"small", {9}, "it is larger than 9 bytes"},
        {"small", {10}, ""},
    };
    for (const auto& c : cases) {
        std::string contents = "untouched", error;
        bool ok = Files::ReadAll(folder.File(c.name), contents, &error, c.limit);
        if (c.says.empty()) {
            EXPECT_TRUE(ok) << c.name << ": " << error;
            EXPECT_EQ(contents, "0123456789");
        } else {
            EXPECT_FALSE(ok) << c.name;
            EXPECT_EQ(contents, "untouched") << c.name;
            EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
            EXPECT_NE(error.find(folder.File(c.name)), std::string::npos) << c.name << ": " << error;
        }
    }
}

TEST(Reads, APipeWithAWriterIsReadToItsEnd) {
    // As `--replay <(cat run.replay)` hands it over: a pipe whose writer writes more than the pipe
    // holds at once, then closes it.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string text(200000, 'r');
    pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ::close(ends[0]);
        const char* at = text.data();
        size_t left = text.size();
        while (left > 0) {
            ssize_t n = ::write(ends[1], at, left);
            if (n <= 0) ::_exit(1);
            at += n;
            left -= static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string contents, error;
    EXPECT_TRUE(Files::ReadAll("/proc/self/fd/" + std::to_string(ends[0]), contents, &error, {1 << 20, 10000})) << error;
    EXPECT_EQ(contents, text);
    ::close(ends[0]);
    int status = 0;
    ::waitpid(writer, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

namespace {
// A child process that does `work` and then waits to be killed; the parent learns through a pipe
// what the child wants it to know once the work is done.
struct Child {
    pid_t pid = -1;
    std::string said;
};

template <class Work> Child StartChild(Work work) {
    int told[2], hold[2];
    if (::pipe(told) != 0 || ::pipe(hold) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(told[0]);
        ::close(hold[1]);
        std::string said = work();
        (void)!::write(told[1], said.data(), said.size());
        ::close(told[1]);
        char c;
        (void)!::read(hold[0], &c, 1);   // until killed
        ::_exit(0);
    }
    ::close(told[1]);
    ::close(hold[0]);
    Child child{pid, {}};
    char buffer[4096];
    for (ssize_t n; (n = ::read(told[0], buffer, sizeof buffer)) > 0;) child.said.append(buffer, static_cast<size_t>(n));
    ::close(told[0]);
    return child;   // `hold`'s write end stays open in the parent until the child is gone
}

int EndChild(const Child& child, int signal) {
    ::kill(child.pid, signal);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

std::vector<std::string> Temporaries(const std::string& folder) {
    std::vector<std::string> found;
    for (const std::string& name : Names(folder)) {
        if (name.find(".convoy-tmp-") != std::string::npos) found.push_back(name);
    }
    return found;
}
}  // namespace

TEST(Scratch, AFolderWhoseProcessIsGoneIsRemovedByTheNextOfItsKindAndNoOtherIs) {
    TempDataFolder base;
    // Killed with SIGKILL, which no process can catch: its folder stays until the next start.
    Child killed = StartChild([&] {
        std::string folder = Files::MakeScratchFolder("convoy-test", nullptr, base.Path());
        Put(Files::Join(folder, "device_id"), "recorded");
        fs::create_directories(Files::Join(folder, "data/deeper"));
        return folder;
    });
    ASSERT_FALSE(killed.said.empty());
    EXPECT_EQ(EndChild(killed, SIGKILL), SIGKILL);
    ASSERT_TRUE(fs::exists(killed.said));

    std::string live = Files::MakeScratchFolder("convoy-test", nullptr, base.Path());
    ASSERT_FALSE(live.empty());
    fs::create_directory(base.File("convoy-test-backup"));   // a folder of the user's, no owner mark
    fs::create_directory(base.File("convoy-other-abcdef"));  // another kind
    std::string next = Files::MakeScratchFolder("convoy-test", nullptr, base.Path());
    EXPECT_FALSE(fs::exists(killed.said)) << "its process is gone";
    EXPECT_TRUE(fs::exists(live)) << "this process still holds it";
    EXPECT_TRUE(fs::exists(base.File("convoy-test-backup")));
    EXPECT_TRUE(fs::exists(base.File("convoy-other-abcdef")));
    Files::RemoveScratchFolder(live);
    Files::RemoveScratchFolder(next);
    EXPECT_FALSE(fs::exists(live));
    EXPECT_FALSE(fs::exists(next));
}

TEST(Scratch, AnInterruptOrATerminationRemovesTheLiveFoldersBeforeTheProcessEnds) {
    TempDataFolder base;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        Child child = StartChild([&] {
            std::string folder = Files::MakeScratchFolder("convoy-test", nullptr, base.Path());
            Put(Files::Join(folder, "device_id"), "recorded");
            fs::create_directories(Files::Join(folder, "data/deeper"));
            Put(Files::Join(folder, "data/deeper/settings.db"), "x");
            return folder;
        });
        ASSERT_FALSE(child.said.empty());
        EXPECT_EQ(EndChild(child, signal), signal) << "the signal still ends the process as it would have";
        EXPECT_FALSE(fs::exists(child.said)) << strsignal(signal);
    }
    EXPECT_TRUE(Names(base.Path()).empty());
}

// Writers killed at many moments of a large write: the target is the old file or the new one,
// whole, and what a killed writer left beside it is gone once the next writer of that file starts.
TEST(KillCampaign, AWriterKilledMidWriteLeavesNothingPastTheNextStart) {
    TempDataFolder folder;
    const std::string old = "the old recording\n";
    const std::string fresh(8 << 20, 'n');
    int killedMidWrite = 0;
    for (int round = 0; round < 24; ++round) {
        const std::string target = folder.File("run-" + std::to_string(round) + ".replay");
        Put(target, old);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            ::close(ready[0]);
            ::close(ready[1]);   // the parent sees the pipe close as "started"
            for (;;) Files::WriteAtomic(target, fresh);
        }
        ::close(ready[1]);
        char c;
        (void)!::read(ready[0], &c, 1);
        ::close(ready[0]);
        // Killed once its temporary has grown to a point that moves on each round.
        const auto wanted = static_cast<uintmax_t>(round) * (fresh.size() / 24);
        for (long spins = 0; spins < 200000; ++spins) {
            std::vector<std::string> temps = Temporaries(folder.Path());
            std::error_code ec;
            if (!temps.empty() && fs::file_size(folder.File(temps[0]), ec) >= wanted && !ec) break;
        }
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
        std::string now = Slurp(target);
        EXPECT_TRUE(now == old || now == fresh) << "round " << round << ": " << now.size() << " bytes";
        killedMidWrite += Temporaries(folder.Path()).empty() ? 0 : 1;

        // The next start that writes this file tidies first.
        ASSERT_TRUE(Files::WriteAtomic(target, old));
        EXPECT_TRUE(Temporaries(folder.Path()).empty()) << "round " << round;
    }
    std::printf("[ campaign ] %d of 24 kills landed in the middle of a write\n", killedMidWrite);
}
