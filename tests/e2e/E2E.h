#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <variant>

namespace evolve::e2e {

struct Result {
    int exitCode = -1;  // -1 when a signal ended it
    int signal = 0;     // the signal that ended it, if one did
    std::string out;
    std::string err;
};

// A fresh data folder per test, removed afterwards.
class DataDir {
public:
    DataDir();
    ~DataDir();
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Runs the real binary headless with the given arguments (and a script text, if any).
Result RunEvolve(const std::string& args, const std::string& script = "");
// Runs a script in a data folder; each `dump NAME` may name a file in the folder.
Result RunScript(const DataDir& dir, const std::string& script, const std::string& extra = "");
nlohmann::json ReadJson(const std::string& path);

using Stored = std::variant<long long, std::string>;
// Every row of DATA_DIR/prefs.sqlite3 with its SQLite type (INTEGER or TEXT).
std::map<std::string, Stored> ReadPrefs(const DataDir& dir);

// The object named `name` in a snapshot (null json when absent).
nlohmann::json Object(const nlohmann::json& snapshot, const std::string& name);
// The text of the object named `name` ("<absent>" when there is none, "<no text>" when it
// shows none), and whether it is there and active.
std::string Text(const nlohmann::json& snapshot, const std::string& name);
bool Active(const nlohmann::json& snapshot, const std::string& name);
// Every object of a snapshot with the tag.
std::vector<nlohmann::json> WithTag(const nlohmann::json& snapshot, const std::string& tag);

}  // namespace evolve::e2e
