// The local development server: the puzzle level feed over HTTP and the promotion channel over
// WebSocket, on loopback unless told otherwise; beside the feed it serves the browser build's
// static site. `./play` runs it through scripts/devserver; tests start it on ephemeral ports
// and switch on the ways a hostile or broken server behaves (--misbehave).
#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>  // before Asio: Boost 1.74 with g++ 12 in C++20

#include "PngMaker.h"
#include "platform/DataFiles.h"
#include "platform/Log.h"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace fs = std::filesystem;
using net::awaitable;
using net::use_awaitable;
using tcp = net::ip::tcp;
using evolve::Log;

// Runs two listeners on one single-threaded io_context, with each connection in its own coroutine.
// Accept hands each socket to LevelSession or PromoSession, which reads one request, answers it
// and closes. An accepted WebSocket upgrade on /api/stream continues in StreamSession instead,
// which normally pushes the promotion message and then reads until the client goes. Paths that
// name files on disk go through ServeFrom on both sides. The sessions share one Config by
// reference, filled in by main before the listeners start and not changed afterwards; its mode
// names select the faulty replies.
constexpr const char* kCrashPrefix = "Crash Occured with time:";
// The mark begins with the line feed, so the time that CrashTime cuts out ends before it.
constexpr const char* kCrashTextMark = "\nWith Text:";
// Sent once a report is on disk; the game forgets a report only when it hears this.
constexpr const char* kStoredPrefix = "Crash report stored with time:";
// 1 MiB (1 << 20 = 1048576 bytes). It bounds one WebSocket message from the client, and
// PromotionText also uses it as the size limit for the promotion file.
constexpr size_t kMaxClientMessage = 1 << 20;
// Renewed by each ReadRequest and each Send, so it limits a single read or write and not a whole
// reply. A slow or endless feed may run far longer while the peer keeps taking bytes.
constexpr auto kIdleTimeout = std::chrono::seconds(30);

// Every way the server can misbehave, with the side it acts on.
const std::map<std::string, std::string> kModes = {
    {"slow", "level: the feed trickles in over --slow-ms"},
    {"silent", "level: reads the request and never answers"},
    {"garbage", "level: 200 with a body that is not JSON"},
    {"not-http", "level: answers bytes that are not HTTP"},
    {"truncated", "level: closes halfway through the announced body"},
    {"huge", "level: an endless chunked body (no length)"},
    {"huge-length", "level: an 8 MiB body with its length announced"},
    {"404", "level: 404 Not Found"},
    {"500", "level: 500 Internal Server Error"},
    {"redirect-file", "level: a redirect to file:///etc/passwd"},
    {"redirect-loop", "level: a redirect to itself, forever"},
    {"binary", "promotion: the message as a binary frame"},
    {"oversized", "promotion: a 100 KiB text message"},
    {"ws-silent", "promotion: accepts and sends nothing"},
    {"ws-deaf", "promotion: sends the message, then never reads (crash reports stay unread)"},
    {"ws-no-ack", "promotion: stores crash reports without acknowledging them"},
    {"ws-burst", "promotion: 300 messages at once after the first, then reads"},
    {"ws-flood", "promotion: pushes tiny messages without pause, and reads"},
    {"ws-flood-deaf", "promotion: pushes tiny messages without pause, and never reads"},
    {"ws-close", "promotion: closes right after the handshake"},
    {"html-picture", "promotion: the picture is an HTML page"},
    {"missing-picture", "promotion: the picture is a 404"},
    {"huge-picture", "promotion: the picture is a 10000x10000 PNG"},
    {"dotdot-name", "promotion: the game's name is \"../../escape\""},
    {"empty-name", "promotion: the game's name is empty"},
    {"file-urls", "promotion: file:// picture and game addresses"},
};

// Paths left empty on the command line are filled in by main after parsing. Sessions hold
// references to this object across suspensions, so it must outlive the io_context and stay
// unchanged while that runs.
struct Config {
    std::string levelsFile;
    std::string promotionFile;
    std::string imagesDir;
    std::string pagesDir;
    std::string siteDir;
    std::string crashDir;
    std::string bind = "127.0.0.1";
    int port = 7070;
    int promoPort = 7071;
    int slowMs = 1500;
    std::set<std::string> modes;
    // A name that is not in kModes is simply false here, so a new mode needs both its entry in
    // kModes, which the command line is checked against, and the same spelling at its use.
    bool Mode(const char* m) const { return modes.count(m) != 0; }
};

// Reads the whole file into out, and leaves out untouched on failure. The default cap is 64 MiB;
// an empty file counts as success and gives an empty string.
bool ReadFile(const fs::path& path, std::string& out, size_t cap = 64 << 20) {
    std::error_code ec;
    // On an error file_size returns the largest possible value, which is above any smaller cap, so
    // a file that vanishes between the two calls is refused as well.
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > cap) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// Without a '?' find gives npos and substr keeps the whole target. "/evolve.js?v=2" becomes
// "/evolve.js".
std::string PathOf(const std::string& target) {
    return target.substr(0, target.find('?'));
}

// Percent-decoding of one path component; false on a malformed escape.
bool Unescape(const std::string& in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        // Two digits must follow the percent sign: "%6" has size 2 and fails at i = 0, while "%66"
        // has size 3 and passes.
        if (i + 2 >= in.size()) return false;
        auto hex = [](char c) {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        int hi = hex(in[i + 1]), lo = hex(in[i + 2]);
        if (hi < 0 || lo < 0) return false;
        // "%66" gives 6 * 16 + 6 = 102, the letter f. The result is not decoded a second time, so
        // "%2566" ends as the text "%66".
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

std::string StatusLine(int code) {
    switch (code) {
        case 200:
            return "200 OK";
        case 302:
            return "302 Found";
        case 403:
            return "403 Forbidden";
        case 404:
            return "404 Not Found";
        case 405:
            return "405 Method Not Allowed";
        case 500:
            return "500 Internal Server Error";
        default:
            return std::to_string(code) + " Status";
    }
}

// Responses are written by hand: several modes need bytes that no well-behaved serializer
// would produce.
std::string Head(int code, const std::string& type, size_t length, const std::string& extra = "") {
    // The length is announced as given and never checked against a body, which is what the
    // truncated and huge-length modes rely on. Whatever is passed in extra must be whole header
    // lines, each ending in "\r\n", because the Connection header follows it directly.
    return "HTTP/1.1 " + StatusLine(code) +
           "\r\nServer: evolve-devserver\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(length) + "\r\n" + extra +
           "Connection: close\r\n\r\n";
}

std::string Plain(int code, const std::string& text) {
    // The extra byte in the length is the line feed added after the text.
    return Head(code, "text/plain", text.size() + 1) + text + "\n";
}

// The coroutine keeps only a reference to bytes. Callers may pass a temporary because they await
// the call in the same expression, which keeps it alive until the write ends; storing the
// awaitable for later would leave the reference dangling.
awaitable<void> Send(beast::tcp_stream& stream, const std::string& bytes) {
    stream.expires_after(kIdleTimeout);
    co_await net::async_write(stream, net::buffer(bytes), use_awaitable);
}

// Suspends only the calling coroutine, so other connections carry on during the wait.
awaitable<void> Pause(std::chrono::milliseconds ms) {
    net::steady_timer timer(co_await net::this_coro::executor, ms);
    co_await timer.async_wait(use_awaitable);
}

// Waits until the peer goes (or the server stops).
awaitable<void> HoldOpen(beast::tcp_stream& stream) {
    // Clears the deadline that ReadRequest or Send left on the stream, which would otherwise end
    // the wait early. The loop below discards what it reads and is left only by the exception
    // thrown when a read fails.
    stream.expires_never();
    char byte;
    while (true) co_await stream.async_read_some(net::buffer(&byte, 1), use_awaitable);
}

awaitable<http::request<http::string_body>> ReadRequest(beast::tcp_stream& stream,
                                                        beast::flat_buffer& buffer) {
    http::request_parser<http::string_body> parser;
    // Header and body are each held to 8 KiB. Going over either makes the read throw, and the
    // session then ends without a reply.
    parser.header_limit(8 * 1024);
    parser.body_limit(8 * 1024);
    stream.expires_after(kIdleTimeout);
    co_await http::async_read(stream, buffer, parser, use_awaitable);
    co_return parser.release();
}

// ------------------------------------------------------------------------------------------
// Files

// One file-name component: not empty, no separators or dots-only names, no control
// characters, nothing hidden.
bool IsPlainName(const std::string& name) {
    // Refusing a leading dot covers ".", ".." and hidden files in one test. An empty name comes
    // from a doubled or trailing slash.
    if (name.empty() || name.size() > 255 || name[0] == '.') return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
    return true;
}

std::string TypeOf(const fs::path& p) {
    // Browsers insist on application/wasm for streaming compilation, and on a script type
    // for module scripts.
    static const std::map<std::string, std::string> kTypes = {
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".ico", "image/x-icon"},
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".txt", "text/plain; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".ttf", "font/ttf"},
        {".data", "application/octet-stream"},
    };
    // The lookup is case-sensitive and uses the last extension only, so "a.tar.json" is JSON while
    // "A.PNG" falls back to the generic type.
    auto it = kTypes.find(p.extension().string());
    return it == kTypes.end() ? "application/octet-stream" : it->second;
}

// The one rule for every folder the server shows: a path of plain names (each percent-decoded,
// none empty, hidden or dots-only), naming a regular file whose real location, symbolic links
// resolved, is inside the folder. Anything else is simply not there.
bool ServeFrom(const std::string& dir, const std::string& relative, std::string& response,
               const std::string& extraHeaders = "") {
    fs::path name;
    size_t at = 0;
    while (true) {
        // The path is split at literal slashes before anything is decoded. An encoded slash
        // therefore stays inside its component, where IsPlainName refuses it, and cannot create a
        // new folder level.
        size_t slash = relative.find('/', at);
        std::string part;
        // For the last component slash is npos; npos - at is still a huge count, and substr cuts
        // it at the end of the string.
        if (!Unescape(relative.substr(at, slash - at), part) || !IsPlainName(part)) return false;
        name /= part;
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    std::error_code ec;
    // The root is resolved too, since it may itself be reached through a link; comparing a
    // resolved file with an unresolved root would refuse good files.
    fs::path root = fs::canonical(dir, ec);
    if (ec) return false;
    // canonical fails when the file does not exist, so a missing file takes the same exit as a
    // forbidden one.
    fs::path file = fs::canonical(root / name, ec);
    if (ec) return false;
    // Paths are compared component by component, not as text, so "/srv/site2/a" does not count as
    // inside "/srv/site". For root "/t/site" and file "/t/secret.txt" the walk stops at "site", r
    // is not at its end, and the file is refused.
    auto [r, f] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (r != root.end() || f == file.end()) return false;
    std::string bytes;
    if (!ReadFile(file, bytes)) return false;
    // The type comes from the resolved file, so a link inside the folder is served with the type
    // of what it points to. The response is assigned only on success.
    response = Head(200, TypeOf(file), bytes.size(), extraHeaders) + bytes;
    return true;
}

// The browser build's page lives on the level side and loads pictures from the promotion
// side, another origin; the feed may be read by a page served from any static host.
const std::string kAnyOrigin = "Access-Control-Allow-Origin: *\r\n";

// The site: GET / is its index page, every other path a file of the site folder.
std::string SiteResponse(const Config& cfg, const std::string& path) {
    // The leading slash is dropped because ServeFrom would see an empty first component and refuse
    // it: "/levels/first.json" becomes "levels/first.json".
    std::string relative = path == "/" ? "index.html" : path.substr(1);
    std::string response;
    if (!ServeFrom(cfg.siteDir, relative, response, "Cache-Control: no-cache\r\n")) {
        if (path == "/" && !fs::exists(cfg.siteDir))
            return Plain(404, "no site in " + cfg.siteDir + " (./play --web builds it)");
        return Plain(404, "not found");
    }
    return response;
}

// ------------------------------------------------------------------------------------------
// Level side

awaitable<void> ServeFeed(beast::tcp_stream& stream, const Config& cfg) {
    std::string feed;
    // This check comes before the modes, so every misbehaving reply also needs a readable levels
    // file, even those that never send it.
    if (!ReadFile(cfg.levelsFile, feed)) {
        Log::Error("devserver: cannot read the levels file " + cfg.levelsFile);
        co_await Send(stream, Plain(500, "levels file missing"));
        co_return;
    }
    const std::string json = "application/json";
    // The first matching branch wins, so when several level modes are switched on together only
    // the earliest in this chain takes effect.
    if (cfg.Mode("slow")) {
        co_await Send(stream, Head(200, json, feed.size()));
        const size_t pieces = 10;
        // Rounds up, so there are never more than 10 pieces. A feed of 25 bytes gives (25 + 9) /
        // 10 = 3, sent as eight pieces of 3 and one of 1, with 150 ms before each at the default
        // 1500. An empty feed gives step 0, but the loop is then not entered.
        size_t step = (feed.size() + pieces - 1) / pieces;
        for (size_t at = 0; at < feed.size(); at += step) {
            co_await Pause(std::chrono::milliseconds(cfg.slowMs / pieces));
            co_await Send(stream, feed.substr(at, step));
        }
    } else if (cfg.Mode("silent")) {
        co_await HoldOpen(stream);
    } else if (cfg.Mode("garbage")) {
        static const char kJunk[] = "\x00\xff\xfe{{ not json ]]\x01\x7f\xc3(\x1b[2J!";
        // The text starts with a zero byte, so its length comes from sizeof, less the terminating
        // zero.
        std::string junk(kJunk, sizeof kJunk - 1);
        co_await Send(stream, Head(200, json, junk.size()) + junk);
    } else if (cfg.Mode("not-http")) {
        co_await Send(stream, std::string("SSH-2.0-nope\r\n\x01\x02\x03\xff garbage\r\n\r\n"));
    } else if (cfg.Mode("truncated")) {
        // The head announces the full size but only half the body follows; LevelSession then shuts
        // down the sending side, so the client sees the stream end early.
        co_await Send(stream, Head(200, json, feed.size()) + feed.substr(0, feed.size() / 2));
    } else if (cfg.Mode("huge")) {
        co_await Send(stream,
                      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                      "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
        std::string chunk(64 * 1024, ' ');
        chunk[0] = '[';
        std::ostringstream size;
        // The chunk size line must be hexadecimal: 64 * 1024 = 65536 is written as "10000". The
        // zero-length chunk that would end the body is never sent.
        size << std::hex << chunk.size();
        std::string framed = size.str() + "\r\n" + chunk + "\r\n";
        while (true) co_await Send(stream, framed);  // until the client gives up
    } else if (cfg.Mode("huge-length")) {
        const size_t total = 8 << 20;
        co_await Send(stream, Head(200, json, total));
        std::string chunk(64 * 1024, ' ');
        // 8 MiB is exactly 128 chunks of 64 KiB, so the bytes sent match the announced length. A
        // chunk size that does not divide the total would overshoot it.
        for (size_t sent = 0; sent < total; sent += chunk.size()) co_await Send(stream, chunk);
    } else if (cfg.Mode("404")) {
        co_await Send(stream, Plain(404, "not found"));
    } else if (cfg.Mode("500")) {
        co_await Send(stream, Plain(500, "the level server broke"));
    } else if (cfg.Mode("redirect-file")) {
        co_await Send(stream, Head(302, "text/plain", 0, "Location: file:///etc/passwd\r\n"));
    } else if (cfg.Mode("redirect-loop")) {
        // Points back at /api, which is answered by this same branch again on the client's next
        // request.
        co_await Send(stream, Head(302, "text/plain", 0, "Location: /api\r\n"));
    } else {
        co_await Send(stream, Head(200, json, feed.size(), kAnyOrigin) + feed);
    }
}

// Takes over the socket and serves exactly one request on it. The session is detached, so the
// catch below is the place where a failed read or write ends it.
awaitable<void> LevelSession(tcp::socket socket, const Config& cfg) {
    beast::tcp_stream stream(std::move(socket));
    try {
        beast::flat_buffer buffer;
        auto req = co_await ReadRequest(stream, buffer);
        std::string path = PathOf(std::string(req.target()));
        Log::Info("devserver: level side " + Log::Sanitize(std::string(req.method_string()), 16) +
                  " " + Log::Sanitize(path, 200));
        // The method is checked before the path, so even a HEAD request for an existing file gets
        // 405.
        if (req.method() != http::verb::get)
            co_await Send(stream, Plain(405, "GET only"));
        else if (path == "/api")
            co_await ServeFeed(stream, cfg);
        else
            co_await Send(stream, SiteResponse(cfg, path));
        beast::error_code ec;
        // Sends the end of the stream after the reply. The error code is ignored because the peer
        // may already have closed.
        stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    } catch (const std::exception&) {
        // The peer went or timed out: nothing to answer.
    }
}

// ------------------------------------------------------------------------------------------
// Promotion side

std::string Piece(const std::string& message, int index) {
    std::string piece;
    std::istringstream s(message);
    for (int i = 0; i <= index; ++i)
        if (!std::getline(s, piece, '@')) return "";
    return piece;
}

std::string PromotionText(const Config& cfg) {
    std::string text;
    // An unreadable file is only logged. text stays empty, and in the normal mode the client is
    // then sent an empty message.
    if (!ReadFile(cfg.promotionFile, text, kMaxClientMessage))
        Log::Error("devserver: cannot read the promotion file " + cfg.promotionFile);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::string name = Piece(text, 1), url = Piece(text, 3);
    // The modes below rebuild the message from the file's own name and address and replace just
    // the field under test. As on the level side, the first match wins.
    if (cfg.Mode("oversized")) return "40@" + name + "@" + std::string(100 * 1024, 'x') + "@" + url;
    if (cfg.Mode("html-picture")) return "41@" + name + "@page.png@" + url;
    if (cfg.Mode("missing-picture")) return "42@" + name + "@missing.png@" + url;
    if (cfg.Mode("huge-picture")) return "43@" + name + "@huge.png@" + url;
    if (cfg.Mode("dotdot-name")) return "44@../../escape@" + Piece(text, 2) + "@" + url;
    if (cfg.Mode("empty-name")) return "45@@" + Piece(text, 2) + "@" + url;
    if (cfg.Mode("file-urls")) return "46@" + name + "@file:///etc/passwd@file:///etc/passwd";
    return text;
}

// A report the game sent before, whose acknowledgement it never saw (it quit, or the tab was
// reloaded, in between), comes again byte for byte: it is kept once.
std::string StoredCopyOf(const Config& cfg, const std::string& text) {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(cfg.crashDir, ec)) {
        // Comparing sizes first means that only files which could be equal are opened and read.
        if (!e.is_regular_file(ec) || e.is_symlink(ec) || e.file_size(ec) != text.size()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (held == text) return e.path().string();
    }
    return "";
}

bool StoreCrashReport(const Config& cfg, const std::string& text) {
    // Returns true only when the report is on disk, newly written or found as an earlier copy,
    // since StreamSession acknowledges on that answer.
    static std::atomic<int> counter{0};
    std::error_code ec;
    fs::create_directories(cfg.crashDir, ec);
    if (std::string copy = StoredCopyOf(cfg, text); !copy.empty()) {
        Log::Info("devserver: crash report already stored in " + copy);
        return true;
    }
    std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    // The stamp is only exact to the second, so the process id separates servers sharing a folder
    // and the counter separates reports within one server.
    std::string name = std::string("crash-") + stamp + "-" + std::to_string(::getpid()) + "-" +
                       std::to_string(counter++) + ".txt";
    fs::path file = fs::path(cfg.crashDir) / name;
    fs::path part = file;
    // The report is written under a temporary name and renamed when complete, so the final ".txt"
    // name never shows a half-written file.
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << text;
        // A failed write leaves the stream in an error state that flush does not clear, so this
        // one test covers both steps. The enclosing block closes the file before the rename.
        if (!out.flush()) {
            Log::Error("devserver: cannot write " + part.string());
            return false;
        }
    }
    fs::rename(part, file, ec);
    if (ec) {
        Log::Error("devserver: cannot store the crash report " + file.string());
        return false;
    }
    Log::Info("devserver: crash report stored in " + file.string());
    return true;
}

// The report's time, between the prefix and the line feed of "\nWith Text:".
std::string CrashTime(const std::string& text) {
    // The text must start with kCrashPrefix, as the caller has checked; substr would throw on
    // anything shorter. With "Crash Occured with time:17\nWith Text:x" start is 24, the mark is
    // found at 26, and the result is "17". Without the mark, everything after the prefix is
    // returned.
    size_t start = std::string_view(kCrashPrefix).size();
    size_t end = text.find(kCrashTextMark, start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

using WsStream = websocket::stream<beast::tcp_stream>;

// Tiny messages for ever, as fast as the peer takes them (or the socket buffers them), until
// the peer goes.
awaitable<void> Flood(std::shared_ptr<WsStream> ws) {
    // Lives in the coroutine's frame, so the buffer stays valid for every write of the loop.
    const std::string text = "flood";
    ws->text(true);
    try {
        while (true) co_await ws->async_write(net::buffer(text), use_awaitable);
    } catch (const std::exception&) {
    }
}

awaitable<void> StreamSession(beast::tcp_stream stream, http::request<http::string_body> req,
                              const Config& cfg) {
    // Shared with the flood's writer, which may outlive this reader by a moment.
    auto ws = std::make_shared<WsStream>(std::move(stream));
    ws->set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws->read_message_max(kMaxClientMessage);
    // The upgrade request has already been read from the socket, so it is passed in; an accept
    // without it would wait for a second one.
    co_await ws->async_accept(req, use_awaitable);
    Log::Info("devserver: promotion client connected");
    if (cfg.Mode("ws-close")) {
        co_await ws->async_close(websocket::close_code::going_away, use_awaitable);
        co_return;
    }
    if (!cfg.Mode("ws-silent")) {
        std::string text = PromotionText(cfg);
        // The frame type is a setting that stays on the stream, which is why later text messages
        // set it again before they are written.
        ws->binary(cfg.Mode("binary"));
        co_await ws->async_write(net::buffer(text), use_awaitable);
    }
    if (cfg.Mode("ws-burst")) {
        ws->text(true);
        for (int i = 0; i < 300; ++i)
            co_await ws->async_write(net::buffer("burst " + std::to_string(i)), use_awaitable);
    }
    const bool flood = cfg.Mode("ws-flood") || cfg.Mode("ws-flood-deaf");
    if (cfg.Mode("ws-deaf") || cfg.Mode("ws-flood-deaf")) {
        // Here the flood is awaited and not spawned, so nothing reads while it runs. It comes back
        // once a write has failed.
        if (flood) co_await Flood(ws);
        co_await HoldOpen(ws->next_layer());
        co_return;
    }
    // While the flood writes, this loop only reads: one write at a time on a stream.
    if (flood) {
        Log::Info("devserver: flooding the promotion client");
        // Flood gets its own copy of the shared pointer, so the stream stays alive until both
        // coroutines have let go of it.
        net::co_spawn(co_await net::this_coro::executor, Flood(ws), net::detached);
    }
    // An acknowledgement would be a second write running alongside the flood's, so it is turned
    // off in that mode. Reports are still stored.
    const bool acknowledge = !flood && !cfg.Mode("ws-no-ack");
    beast::flat_buffer buffer;
    while (true) {
        // async_read appends to the buffer; without the clear each message would arrive glued to
        // the ones before it.
        buffer.clear();
        co_await ws->async_read(buffer, use_awaitable);
        std::string text = beast::buffers_to_string(buffer.data());
        if (!flood) Log::Info("devserver: client said: " + Log::Sanitize(text, 200));
        // rfind with position 0 tests the start of the text only. Messages that are not crash
        // reports are ignored once logged.
        if (text.rfind(kCrashPrefix, 0) != 0) continue;
        // The report is stored before acknowledge is looked at, so ws-no-ack still keeps it. A
        // failed store also goes unanswered, and the game then still holds its report.
        if (!StoreCrashReport(cfg, text) || !acknowledge) continue;
        ws->text(true);
        // Repeats the time taken from the report, so the client can tell which report is meant.
        // The temporary string lives until the awaited write is done.
        co_await ws->async_write(net::buffer(kStoredPrefix + CrashTime(text)), use_awaitable);
    }
}

// The host part of "host:port", "[v6]:port" or "scheme://host:port/...".
std::string HostPart(std::string text) {
    size_t scheme = text.find("://");
    if (scheme != std::string::npos) text = text.substr(scheme + 3);
    // A bracketed IPv6 address contains colons, so it is cut at the bracket: "[::1]:8080" gives
    // "[::1]". If the closing bracket is missing, npos + 1 wraps to 0 and the result is empty.
    if (!text.empty() && text[0] == '[') return text.substr(0, text.find(']') + 1);
    return text.substr(0, text.find_first_of(":/"));
}

bool IsLoopback(const std::string& host) {
    if (host == "localhost") return true;
    boost::system::error_code ec;
    // make_address wants IPv6 without brackets, so "[::1]" becomes "::1". A name such as
    // "127.0.0.1.evil.example" does not parse as an address and therefore is not loopback, however
    // it begins.
    std::string bare = host.size() > 2 && host[0] == '[' ? host.substr(1, host.size() - 2) : host;
    net::ip::address a = net::ip::make_address(bare, ec);
    return !ec && a.is_loopback();
}

// A page may open the promotion channel only from the host it reached the server by (the
// game's own page, whichever address it was opened at), or from any loopback name when it
// came over loopback; a program sends no Origin at all. Another site open in the same browser
// is refused: it could send made-up crash reports.
bool OriginAllowed(const http::request<http::string_body>& req) {
    auto origin = req.find(http::field::origin);
    if (origin == req.end()) return true;
    std::string host = HostPart(std::string(req[http::field::host]));
    std::string from = HostPart(std::string(origin->value()));
    return !host.empty() && (from == host || (IsLoopback(from) && IsLoopback(host)));
}

awaitable<void> PromoSession(tcp::socket socket, const Config& cfg) {
    beast::tcp_stream stream(std::move(socket));
    try {
        beast::flat_buffer buffer;
        auto req = co_await ReadRequest(stream, buffer);
        std::string path = PathOf(std::string(req.target()));
        // Upgrades are dealt with before the method and the ordinary paths, so an upgrade request
        // for a picture gets 404.
        if (websocket::is_upgrade(req)) {
            if (path == "/api/stream" && !OriginAllowed(req)) {
                Log::Warn("devserver: promotion client refused, its page is from " +
                          Log::Sanitize(std::string(req[http::field::origin]), 200));
                co_await Send(stream, Plain(403, "this page may not use the promotion channel"));
                co_return;
            }
            if (path == "/api/stream") {
                // The stream is moved into the session, so this coroutine must return afterwards
                // without touching it.
                co_await StreamSession(std::move(stream), std::move(req), cfg);
                co_return;
            }
            co_await Send(stream, Plain(404, "not found"));
            co_return;
        }
        Log::Info("devserver: promotion side " +
                  Log::Sanitize(std::string(req.method_string()), 16) + " " +
                  Log::Sanitize(path, 200));
        std::string response;
        const std::string images = "/images/";
        if (req.method() != http::verb::get) {
            response = Plain(405, "GET only");
        } else if (path.rfind(images, 0) == 0) {
            std::string name = path.substr(images.size());
            // The names page.png and huge.png are the ones PromotionText puts into the message in
            // these modes, and must stay the same in both places. missing.png has no branch: it
            // falls through to the folder and relies on there being no such file.
            if (cfg.Mode("html-picture") && name == "page.png") {
                std::string page =
                    "<!DOCTYPE html><html><body><h1>Not a picture</h1></body></html>";
                response = Head(200, "text/html", page.size()) + page;
            } else if (cfg.Mode("huge-picture") && name == "huge.png") {
                std::string png = evolve::devserver::BlankPng(10000, 10000);
                response = Head(200, "image/png", png.size()) + png;
            } else if (!ServeFrom(cfg.imagesDir, name, response, kAnyOrigin)) {
                response = Plain(404, "not found");
            }
        } else if (path == "/privacy" || path == "/more-games") {
            // The address has no extension but the file does: "/privacy" is served from
            // privacy.html in the pages folder.
            if (!ServeFrom(cfg.pagesDir, path.substr(1) + ".html", response))
                response = Plain(404, "not found");
        } else {
            response = Plain(404, "not found");
        }
        co_await Send(stream, response);
        beast::error_code ec;
        stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    } catch (const std::exception&) {
        // The peer went, timed out or broke the protocol: the connection just ends.
    }
}

// ------------------------------------------------------------------------------------------

using SessionFn = awaitable<void> (*)(tcp::socket, const Config&);

// Holds references to the acceptor and the Config, so both must exist for as long as the
// io_context runs this loop.
awaitable<void> Accept(tcp::acceptor& acceptor, SessionFn session, const Config& cfg) {
    while (acceptor.is_open()) {
        try {
            tcp::socket socket = co_await acceptor.async_accept(use_awaitable);
            // The session is spawned, not awaited, so a client that is slow or held open does not
            // keep the next one from being accepted.
            net::co_spawn(acceptor.get_executor(), session(std::move(socket), cfg), net::detached);
        } catch (const boost::system::system_error& e) {
            // A cancelled accept means the listener is being closed, and the loop ends. Other
            // errors are logged and accepting goes on, so one failed connection does not take that
            // side down.
            if (e.code() == net::error::operation_aborted) co_return;
            Log::Warn(std::string("devserver: accept failed: ") + e.what());
        }
    }
}

// Opens, configures, binds and starts listening, each step only if the ones before it worked, so
// the message names the first error.
bool Listen(tcp::acceptor& acceptor, const std::string& bind, int port, const char* side) {
    boost::system::error_code ec;
    net::ip::address address = net::ip::make_address(bind, ec);
    if (ec) {
        std::cerr << "devserver: --bind " << bind << " is not an IP address" << std::endl;
        return false;
    }
    tcp::endpoint at(address, static_cast<unsigned short>(port));
    acceptor.open(at.protocol(), ec);
    // Must come before bind to have an effect. It allows a restarted server to take its port again
    // while old connections are still winding down.
    if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(at, ec);
    if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        std::cerr << "devserver: cannot listen on " << bind << ":" << port << " (" << side
                  << "): " << ec.message() << std::endl;
        return false;
    }
    return true;
}

bool Installed() {
    std::error_code ec;
    // Where /proc is not available the link cannot be read, and the server counts as not
    // installed. For "/usr/bin/x" the folder looked for is "/usr/share/evolve".
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return !ec && fs::is_directory(exe.parent_path().parent_path() / "share" / "evolve", ec);
}

// Run from a build: the server's own folder in the build tree, where scripts/devserver keeps
// its pid and log. Installed: a folder of its own in the user's data folder. Never the game's
// data folder.
std::string DefaultCrashDir() {
    if (!Installed()) return std::string(EVOLVE_BUILD_DIR) + "/devserver/crashes";
    // A variable that is set but empty is treated like an unset one; otherwise the path would
    // become relative to the working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return (fs::path(xdg) / "evolve-devserver" / "crashes").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local/share/evolve-devserver/crashes").string();
    // The last resort when neither variable is set: a folder relative to wherever the server was
    // started.
    return "evolve-devserver-crashes";
}

// The game's read-only files: share/evolve when installed, else the source tree's data/.
std::string DefaultData() {
    std::string root = evolve::DataRoot();
    return root.empty() ? std::string(EVOLVE_SOURCE_DIR) + "/data" : root;
}

}  // namespace

int main(int argc, char** argv) {
    // Declared before the io_context and so destroyed after it. Session frames still suspended at
    // shutdown are destroyed with the io_context while this is still there.
    Config cfg;
    // Computed before the options are declared, because the help text shows it as the default.
    std::string data = DefaultData();
    std::vector<std::string> modes;
    CLI::App app{
        "Evolve's local development server, on 127.0.0.1 unless --bind says otherwise. Level "
        "side: GET /api answers the levels file; GET / and every other path serve the browser "
        "build's site folder. Promotion side: ws://HOST:PORT/api/stream pushes the promotion "
        "message and stores crash reports; GET /images/NAME serves data/images/. Once both "
        "ports are bound it prints \"level-port N\" and \"promo-port N\" on stdout, one line "
        "each."};
    app.add_option("--data", data,
                   "The game's data folder (levels, promotion, images; default " + data + ")");
    app.add_option("--levels", cfg.levelsFile, "The levels file (default DATA/levels.json)");
    app.add_option("--promotion", cfg.promotionFile,
                   "The promotion message file (default DATA/promotion.txt)");
    app.add_option("--site", cfg.siteDir,
                   "The browser build's site folder, served on the level side (default "
                   "SOURCE/build/web/site)");
    app.add_option("--bind", cfg.bind,
                   "The address both sides listen on (default 127.0.0.1; 0.0.0.0 lets a phone "
                   "on the same network in)");
    app.add_option("--crash-dir", cfg.crashDir,
                   "Where crash reports are stored, one file each (default " +
                       DefaultCrashDir() + ")");
    app.add_option("--port", cfg.port, "Level side port (0: any free one)")
        ->check(CLI::Range(0, 65535));
    app.add_option("--promo-port", cfg.promoPort, "Promotion side port (0: any free one)")
        ->check(CLI::Range(0, 65535));
    app.add_option("--slow-ms", cfg.slowMs, "How long the slow mode takes over the feed")
        ->check(CLI::Range(0, 600'000));
    std::string modeHelp = "Misbehave, for tests (repeatable):";
    for (const auto& [name, what] : kModes) modeHelp += "\n  " + name + ": " + what;
    // CLI11 takes an empty string as valid and any other as the error message, so a misspelt mode
    // stops the server from starting instead of being ignored.
    app.add_option("--misbehave", modes, modeHelp)->check([](const std::string& m) {
        return kModes.count(m) ? std::string() : "unknown mode " + m;
    });
    CLI11_PARSE(app, argc, argv);

    // Filled in only after parsing, because these defaults follow --data: with "--data /x" the
    // levels come from /x/levels.json unless --levels names another file. The images and pages
    // folders have no option of their own.
    if (cfg.levelsFile.empty()) cfg.levelsFile = data + "/levels.json";
    if (cfg.promotionFile.empty()) cfg.promotionFile = data + "/promotion.txt";
    cfg.imagesDir = data + "/images";
    cfg.pagesDir = data + "/pages";
    if (cfg.siteDir.empty()) cfg.siteDir = std::string(EVOLVE_SOURCE_DIR) + "/build/web/site";
    if (cfg.crashDir.empty()) cfg.crashDir = DefaultCrashDir();
    cfg.modes.insert(modes.begin(), modes.end());

    // One thread calls run, so coroutines switch only where they await and the state they share
    // needs no locks.
    net::io_context ioc(1);
    // Before the ports are announced: whoever reads them may stop the server at once.
    net::signal_set signals(ioc, SIGINT, SIGTERM);
    signals.async_wait([&](const boost::system::error_code&, int) {
        Log::Info("devserver: stopping");
        // Makes run return without waiting for open sessions; those are dropped when the
        // io_context is destroyed.
        ioc.stop();
    });
    tcp::acceptor level(ioc), promo(ioc);
    // Both sides must be listening before either port is printed, so a reader of the output can
    // connect to both at once. If the second fails, main returns without having announced
    // anything.
    if (!Listen(level, cfg.bind, cfg.port, "levels") ||
        !Listen(promo, cfg.bind, cfg.promoPort, "promotion"))
        return 1;
    // The port is asked of the socket and not taken from the Config, since port 0 lets the system
    // choose. std::endl flushes, so a parent process reading through a pipe gets both lines
    // immediately.
    std::cout << "level-port " << level.local_endpoint().port() << "\n"
              << "promo-port " << promo.local_endpoint().port() << std::endl;
    Log::Info("devserver: serving " + cfg.levelsFile + ", crash reports go to " + cfg.crashDir);

    // Connections made between the announcement and this point wait in the listen queue and are
    // picked up once run starts.
    net::co_spawn(ioc, Accept(level, &LevelSession, cfg), net::detached);
    net::co_spawn(ioc, Accept(promo, &PromoSession, cfg), net::detached);
    ioc.run();
    return 0;
}
