/*
 * Checks a web address as text and, if it passes, starts the desktop's opener with it. Open runs
 * Refusal first: an empty reason lets the address through to the launcher, and other results are
 * logged and end the call. Refusal keeps no state and returns the first reason it meets.
 */
#include "platform/XdgUrlOpener.h"

#include <cctype>

#include "platform/Log.h"

namespace evolve {
namespace {

constexpr size_t kMaxUrlBytes = 8 * 1024;

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // tolower is undefined for negative values, so bytes above 0x7f are cast to unsigned
        // first.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

std::string XdgUrlOpener::Refusal(std::string_view url) {
    if (url.empty()) return "empty address";
    if (url.size() > kMaxUrlBytes) return "address longer than 8 KiB";
    for (char c : url) {
        unsigned char u = static_cast<unsigned char>(c);
        // A space or control character is never part of a real address; a browser or a
        // desktop handler may read it as something else.
        if (u <= 0x20 || u == 0x7f) return "space or control character in the address";
    }
    size_t colon = url.find(':');
    if (colon == std::string_view::npos) return "no scheme";
    std::string_view scheme = url.substr(0, colon);
    if (!EqualsNoCase(scheme, "http") && !EqualsNoCase(scheme, "https"))
        return "only http and https addresses are opened";
    std::string_view rest = url.substr(colon + 1);
    if (rest.substr(0, 2) != "//") return "no host";
    std::string_view authority = rest.substr(2);
    // The authority ends at the first of these; with none, find_first_of gives npos and substr
    // keeps everything.
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // User info goes before the port is cut, as it may hold a colon: "a:b@host:80" becomes
    // "host:80".
    if (size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority = authority.substr(at + 1);
    std::string_view host = authority;
    if (!host.empty() && host.front() == '[') {
        // An IPv6 literal has colons of its own: "[::1]:80" yields "::1", and a missing bracket
        // yields an empty host, refused below.
        size_t close = host.find(']');
        host = close == std::string_view::npos ? std::string_view() : host.substr(1, close - 1);
    } else {
        // ":80" leaves nothing here, so a port alone is refused.
        host = host.substr(0, host.find(':'));
    }
    if (host.empty()) return "no host";
    return {};
}

bool XdgUrlOpener::Open(const std::string& url) {
    std::string why = Refusal(url);
    if (!why.empty()) {
        Log::Warn("url opener: refused '" + Log::Sanitize(url, 200) + "': " + why);
        return false;
    }
    if (!launcher_.Start({"xdg-open", url})) {
        Log::Warn("url opener: xdg-open could not start for '" + Log::Sanitize(url, 200) + "'");
        return false;
    }
    return true;
}

}  // namespace evolve
