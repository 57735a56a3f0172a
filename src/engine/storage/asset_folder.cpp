// AssetFolder: where the game's read-only files are, beside an installed program or in the
// source tree it was built from.
#include "platform/files.h"

#include <filesystem>

namespace {
std::string& ChosenAssetFolder() {
    static std::string folder;
    return folder;
}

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
