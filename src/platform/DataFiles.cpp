/*
 * Finds the game's read-only data by trying root folders in priority order. The list is rebuilt on
 * each call, so a lookup sees the current environment.
 */
#include "platform/DataFiles.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/BuildSettings.h"

namespace evolve {
namespace {

namespace fs = std::filesystem;

fs::path ExecutableDir() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self.parent_path();
}

std::vector<fs::path> Roots() {
    std::vector<fs::path> roots;
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("EVOLVE_DATA"); env && *env) roots.emplace_back(env);
    // For /usr/bin/evolve the folder is /usr/bin, so this root is /usr/share/evolve. An unreadable
    // link yields an empty path and skips the root.
    if (fs::path exe = ExecutableDir(); !exe.empty())
        roots.push_back(exe.parent_path() / "share" / "evolve");
    roots.emplace_back(settings::kSourceDataDir);
    return roots;
}

}  // namespace

std::string FindDataFile(const std::string& relativePath) {
    if (relativePath.empty()) return {};
    for (const fs::path& root : Roots()) {
        std::error_code ec;
        fs::path candidate = root / relativePath;
        // The error_code overload turns an unreadable root into a miss instead of an exception.
        if (fs::is_regular_file(candidate, ec)) return candidate.string();
    }
    return {};
}

std::string DataRoot() {
    for (const fs::path& root : Roots()) {
        std::error_code ec;
        if (fs::is_directory(root, ec)) return root.string();
    }
    return {};
}

}  // namespace evolve
