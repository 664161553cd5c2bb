// The preference store opens whatever file lies in the data folder: a damaged or hostile one
// must be moved aside or read safely, never crash the game.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Log.h"
#include "platform/PreferenceStore.h"

namespace {

std::filesystem::path Folder() {
    static const std::filesystem::path folder = [] {
        evolve::Log::SetQuiet(true);
        // A memory file system when there is one: each input is a fresh store with its syncs.
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        return base / ("evolve-store-fuzz-" + std::to_string(::getpid()));
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto dir = Folder();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        std::ofstream file(dir / "prefs.sqlite3", std::ios::binary);
        file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    {
        evolve::PreferenceStore store(dir.string());
        // Every kind of read, then a write and a save, as the first frame of the game does.
        for (const auto& [key, value] : store.Entries()) {
            (void)store.GetInt(key);
            (void)store.GetString(key);
            (void)store.HasKey(key);
        }
        (void)store.GetInt("coins");
        (void)store.GetString("coins");
        store.SetInt("maxLevel", 3);
        store.SetString("quitDt", "2026-01-01 00:00:00");
        (void)store.Save();
        if (store.GetInt("maxLevel") != 3) std::abort();
    }
    std::filesystem::remove_all(dir);
    return 0;
}
