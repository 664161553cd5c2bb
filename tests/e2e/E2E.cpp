/*
 * Runs the game binary as a separate process and turns what it leaves behind into values a test
 * can compare. RunScript adds the headless arguments and hands over to RunEvolve, which returns
 * the end state and both output streams. Snapshots and the store stay in the caller's DataDir, so
 * they must be read while that object lives.
 */
#include "E2E.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace evolve::e2e {

namespace fs = std::filesystem;

DataDir::DataDir() {
    // mkdtemp overwrites the X's in place, so it needs a writable string, and the path is final
    // only after the call.
    std::string tmpl = (fs::temp_directory_path() / "evolve-e2e-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

DataDir::~DataDir() {
    // With an error code the removal reports failure without throwing, which a destructor must not
    // do.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

namespace {
std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
}  // namespace

Result RunEvolve(const std::string& args, const std::string& script) {
    // Deleted on return, so both outputs are copied into the Result first.
    DataDir scratch;
    // exec: the shell becomes the game, so a signal that ends it reaches the status as such.
    // The runner's own settings file (~/.config/evolve) stays out of the tests: the scratch
    // folder is the configuration folder, with no settings file unless a test names one.
    std::string cmd =
        "exec env XDG_CONFIG_HOME=" + scratch.Path() + " " + std::string(EVOLVE_BINARY) + " " + args;
    if (!script.empty()) {
        std::ofstream(scratch.File("script.txt")) << script;
        cmd += " --script " + scratch.File("script.txt");
    }
    cmd += " >" + scratch.File("out.txt") + " 2>" + scratch.File("err.txt");
    int status = std::system(cmd.c_str());
    Result r;
    // Exit status 3 gives exitCode 3 and signal 0; death by SIGSEGV gives -1 and 11.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    r.out = Slurp(scratch.File("out.txt"));
    r.err = Slurp(scratch.File("err.txt"));
    return r;
}

Result RunScript(const DataDir& dir, const std::string& script, const std::string& extra) {
    return RunEvolve("--headless --seed 7 --data-dir " + dir.Path() + " " + extra, script);
}

// A missing or half-written file makes the parse throw; RunningGame::WaitFor relies on that to try
// again.
nlohmann::json ReadJson(const std::string& path) { return nlohmann::json::parse(Slurp(path)); }

std::map<std::string, Stored> ReadPrefs(const DataDir& dir) {
    std::map<std::string, Stored> out;
    sqlite3* db = nullptr;
    std::string path = dir.File("prefs.sqlite3");
    // Read-only mode creates no file: without a store the result is an empty map.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, so it is closed here too.
        sqlite3_close(db);
        return out;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            if (sqlite3_column_type(st, 1) == SQLITE_INTEGER)
                out[key] = (long long)sqlite3_column_int64(st, 1);
            else
                out[key] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        }
    }
    // The statement goes first, as sqlite3_close refuses while one is open; a null one is fine.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

nlohmann::json Object(const nlohmann::json& snapshot, const std::string& name) {
    for (const auto& o : snapshot.at("objects")) {
        // With duplicate names the first in the snapshot wins.
        if (o.at("name") == name) return o;
    }
    return nullptr;
}

std::string Text(const nlohmann::json& snapshot, const std::string& name) {
    nlohmann::json o = Object(snapshot, name);
    return o.is_null() ? "<absent>" : o.value("text", "<no text>");
}

bool Active(const nlohmann::json& snapshot, const std::string& name) {
    nlohmann::json o = Object(snapshot, name);
    // An absent object counts as inactive, so a misspelt name also gives false.
    return !o.is_null() && o.at("active").get<bool>();
}

std::vector<nlohmann::json> WithTag(const nlohmann::json& snapshot, const std::string& tag) {
    std::vector<nlohmann::json> out;
    for (const auto& o : snapshot.at("objects")) {
        if (o.at("tag") == tag) out.push_back(o);
    }
    return out;
}

}  // namespace evolve::e2e
