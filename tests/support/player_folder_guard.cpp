// Keeps every test program out of a player's own data folder. Under ctest each program gets a
// home of its own inside the suite's scratch home; a test that leaves anything there (it reached
// for the default data folder instead of making its own) fails by name, and the folder is wiped
// so the next test starts clean.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;

class PlayerFolderGuard : public testing::EmptyTestEventListener {
public:
    void OnTestProgramStart(const testing::UnitTest&) override {
        const char* root = std::getenv("CONVOY_PLAYER_HOME");
        if (!root || !*root) return;
        home_ = fs::path(root) / ("program-" + std::to_string(::getpid()));
        std::error_code ec;
        fs::create_directories(home_, ec);
        ::setenv("HOME", home_.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home_ / ".local/share").c_str(), 1);
    }

    void OnTestEnd(const testing::TestInfo& test) override {
        if (home_.empty()) return;
        std::string found;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(home_, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            found += " " + fs::relative(it->path(), home_, ec).string();
        }
        if (found.empty()) return;
        std::fprintf(stderr, "%s.%s wrote into the player's default data folder (HOME):%s\n", test.test_suite_name(),
                     test.name(), found.c_str());
        failed_ = true;
        for (const auto& entry : fs::directory_iterator(home_, ec)) fs::remove_all(entry.path(), ec);
    }

    void OnTestProgramEnd(const testing::UnitTest&) override {
        if (home_.empty()) return;
        std::error_code ec;
        fs::remove_all(home_, ec);
        if (failed_) std::exit(1);
    }

private:
    fs::path home_;
    bool failed_ = false;
};

// Registered before main, so it stands in every test program without a main of its own.
const bool kRegistered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new PlayerFolderGuard);
    return true;
}();
}  // namespace
