/*
 * Turns `key = value` text into fields of a Settings, with one table of keys deciding which names
 * exist, which field each one fills and how its value is checked. A file goes through
 * ApplySettingsFile to ApplySettingsText, which hands each line's key and value to ApplySetting,
 * where the field is written. Problems are returned as lines of text, and a refused value leaves
 * its field untouched while later lines still apply. SwitchedOffLines looks at the finished
 * Settings, so it belongs after the last source has been applied.
 */
#include "platform/SettingsFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/Log.h"

namespace evolve {
namespace {

// A settings file is a handful of lines; anything far larger is not one.
constexpr std::uintmax_t kMaxFileBytes = 64 * 1024;
// Compared after ApplySettingsText has trimmed and unquoted the value; exactly 2048 bytes still
// passes.
constexpr size_t kMaxValueBytes = 2048;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // The carriage return is dropped here so that a file with CRLF line ends reads like one with
    // LF.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool HasSpaceOrControl(std::string_view s) {
    for (char c : s) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass for a control
        // character without this cast.
        unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return true;
    }
    return false;
}

// HOST or HOST:PORT with a port from 1 to 65535; no scheme, no path.
bool HostAndPort(std::string_view v) {
    if (v.empty() || HasSpaceOrControl(v) || v.find('/') != std::string_view::npos) return false;
    size_t colon = v.rfind(':');
    if (colon == std::string_view::npos) return true;
    std::string_view port = v.substr(colon + 1);
    // Five digits at most keep n at 99999 or below, so the sum cannot overflow however long the
    // input is.
    if (colon == 0 || port.empty() || port.size() > 5) return false;
    long n = 0;
    for (char c : port) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    // Catches what the digit count lets through: "0" and "70000" both get this far and fail.
    return n >= 1 && n <= 65535;
}

bool WebAddress(std::string_view v) {
    return !HasSpaceOrControl(v) && (v.starts_with("http://") || v.starts_with("https://"));
}

}  // namespace

const std::vector<SettingKey>& SettingKeys() {
    // Built once, at the first call. A row added here is accepted by ApplySetting and listed in
    // its unknown-key message; a line in SwitchedOffLines has to be added separately.
    static const std::vector<SettingKey> keys{
        {"level-server", &Settings::levelServer, "level server", false},
        {"promo-server", &Settings::promoServer, "promotion server", false},
        {"image-base", &Settings::imageBase, "picture base address", true},
        {"privacy-url", &Settings::privacyUrl, "privacy policy link", true},
        {"more-games-url", &Settings::moreGamesUrl, "more games link", true},
    };
    return keys;
}

bool ApplySetting(Settings& settings, std::string_view key, std::string_view value,
                  std::string& problem) {
    for (const SettingKey& k : SettingKeys()) {
        if (key != k.name) continue;
        if (value.size() > kMaxValueBytes) {
            problem = std::string(k.name) + " is longer than " + std::to_string(kMaxValueBytes) +
                      " bytes; it keeps its default";
            return false;
        }
        // Both checks refuse an empty string, so it has to skip them to work as the off switch.
        if (!value.empty() && !(k.address ? WebAddress(value) : HostAndPort(value))) {
            problem = std::string(k.name) + " '" + Log::Sanitize(value, 128) + "' is not " +
                      (k.address ? "an http:// or https:// address" : "HOST or HOST:PORT") +
                      "; it keeps its default (an empty value switches the " + k.what + " off)";
            return false;
        }
        settings.*k.field = std::string(value);
        return true;
    }
    std::string known;
    for (const SettingKey& k : SettingKeys())
        known += std::string(known.empty() ? "" : ", ") + k.name;
    problem = "unknown setting '" + Log::Sanitize(key, 64) + "' (known: " + known + ")";
    return false;
}

std::vector<std::string> ApplySettingsText(Settings& settings, std::string_view text,
                                           std::string_view origin) {
    std::vector<std::string> problems;
    int number = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Counted before any line is skipped, so the number matches what an editor shows.
        ++number;
        if (line.empty() || line.front() == '#' || line.front() == ';' || line == "[evolve]")
            continue;
        std::string where = std::string(origin) + ":" + std::to_string(number) + ": ";
        // Splits at the first '=', so an address ending in "?a=b" keeps its own.
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            problems.push_back(where + "'" + Log::Sanitize(line, 64) +
                               "' is not a 'key = value' line; skipped");
            continue;
        }
        std::string_view value = Trim(line.substr(eq + 1));
        // A lone quote is both front and back; without the size test, size() - 2 would wrap and
        // leave an empty value, switching the setting off.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        std::string problem;
        if (!ApplySetting(settings, Trim(line.substr(0, eq)), value, problem))
            problems.push_back(where + problem);
    }
    return problems;
}

std::string SettingsFilePath() {
    namespace fs = std::filesystem;
    // A variable that is set but empty counts as unset.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return (fs::path(xdg) / "evolve" / "settings.ini").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".config" / "evolve" / "settings.ini").string();
    return {};
}

std::vector<std::string> ApplySettingsFile(Settings& settings, const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec)) return {};
    std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return {path + ": cannot be read (" + ec.message() + "); the defaults stand"};
    // Checked before reading, so an oversized file is never pulled into memory.
    if (size > kMaxFileBytes)
        return {path + ": " + std::to_string(size) + " bytes is too large for a settings file; " +
                "the defaults stand"};
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // An empty file sets the fail bit on `text`, not on `in`, so it passes the check below and
    // yields no problems.
    text << in.rdbuf();
    if (!in) return {path + ": cannot be read; the defaults stand"};
    return ApplySettingsText(settings, text.str(), path);
}

std::vector<std::string> SwitchedOffLines(const Settings& settings) {
    std::vector<std::string> lines;
    if (settings.levelServer.empty())
        lines.push_back("settings: no level server; the puzzle plays the levels it has stored");
    // A missing picture address is mentioned only while promotions are on, since without them it
    // changes nothing.
    if (settings.promoServer.empty())
        lines.push_back("settings: no promotion server; no promotion and no crash reports sent");
    else if (settings.imageBase.empty())
        lines.push_back("settings: no picture base address; promotions show without pictures");
    if (settings.privacyUrl.empty())
        lines.push_back("settings: no privacy policy address; its link is hidden");
    if (settings.moreGamesUrl.empty())
        lines.push_back("settings: no more games address; its link is hidden");
    return lines;
}

}  // namespace evolve
