/*
 * Runs WebSocket connections on the browser's own WebSocket object and reports to the game through
 * tasks posted to the main thread. Connect registers a session under a fresh id, and the embedded
 * script opens a socket under the same id in its own map. Page events come back through
 * evolve_ws_event, which finds the session by id and lets it update its state and post handler
 * calls. The session map and the game's connection object share ownership of a session, so either
 * may let go first.
 */
#include "platform/web/BrowserWebSocket.h"

#include <emscripten.h>

#include <deque>
#include <map>
#include <memory>
#include <string_view>

#include "platform/Log.h"

namespace evolve {
namespace {

// What the page reports about a socket.
enum Event { kOpen = 1, kText = 2, kBinary = 3, kTooBig = 4, kError = 5, kClosed = 6,
             // The script in evolve_ws_open passes these values to report as plain numbers, so a
             // change here must be made there too. After kTimedOut, kBinary or kTooBig the script
             // closes the socket itself, and the kClosed that follows ends the session.
             kTimedOut = 7 };

// clang-format off
EM_JS(int, evolve_ws_open, (int id, const char* url, double maxBytes, double connectMs), {
    const socks = Module.evolveSockets || (Module.evolveSockets = new Map());
    let ws;
    try { ws = new WebSocket(UTF8ToString(url)); } catch (e) { return 0; }
    ws.binaryType = "arraybuffer";
    const report = (kind, code, text) => {
        if (!socks.has(id)) return;
        const msg = text || "";
        const len = lengthBytesUTF8(msg) + 1;
        const p = _malloc(len);
        stringToUTF8(msg, p, len);
        _evolve_ws_event(id, kind, code, p, len - 1);
        _free(p);
    };
    const timer = setTimeout(() => { if (ws.readyState === 0) { report(7, 0, ""); ws.close(); } },
                             connectMs);
    socks.set(id, ws);
    ws.onopen = () => { clearTimeout(timer); report(1, 0, ""); };
    // A page may close only with 1000 or 3000-4999 (the desktop's 1003 and 1009 throw and
    // would leave the connection open): 1000, with the reason for the server.
    const refuse = (kind, why) => { report(kind, 0, ""); ws.close(1000, why); };
    ws.onmessage = (e) => {
        if (typeof e.data !== "string") return refuse(3, "binary message refused");
        // The cap counts bytes, as the desktop's does.
        if (e.data.length > maxBytes || lengthBytesUTF8(e.data) > maxBytes) return refuse(4, "message too big");
        report(2, 0, e.data);
    };
    ws.onerror = () => report(5, 0, "");
    ws.onclose = (e) => { clearTimeout(timer); report(6, e.code, e.reason); socks.delete(id); };
    return 1;
});

// Returns 1 only when the socket is open (readyState 1) and the browser's send did not throw; an
// unknown id gives 0.
EM_JS(int, evolve_ws_send, (int id, const char* text), {
    const ws = Module.evolveSockets && Module.evolveSockets.get(id);
    if (!ws || ws.readyState !== 1) return 0;
    try { ws.send(UTF8ToString(text)); return 1; } catch (e) { return 0; }
});

// With forget set, the id leaves the map before the socket closes, so the later close event finds
// no entry and reports nothing. Without it, that event still arrives as kClosed. A code the
// browser refuses, such as the 1001 from Detach, throws, and the catch closes without a code.
EM_JS(void, evolve_ws_close, (int id, int code, int forget), {
    const socks = Module.evolveSockets;
    const ws = socks && socks.get(id);
    if (!ws) return;
    if (forget) socks.delete(id);
    try { ws.close(code); } catch (e) { ws.close(); }
});
// clang-format on

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// Shared by a session and the tasks it has posted. A task may run after the session is gone, so it
// holds this and checks alive before it calls into the game.
struct Sink {
    bool alive = true;
    WebSocketHandlers handlers;
};

class Session;
std::map<int, std::shared_ptr<Session>>& Sessions() {
    static std::map<int, std::shared_ptr<Session>> sessions;
    return sessions;
}
// Counts up for each connection, so a late event for an old id does not reach a newer session.
int gNextId = 1;

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(int id, std::string url, WebSocketOptions options, MainThreadPost post,
            std::shared_ptr<Sink> sink)
        : id_(id), url_(std::move(url)), options_(options), post_(std::move(post)),
          sink_(std::move(sink)) {}

    void Start() {
        std::string why;
        if (!StartsWithNoCase(url_, "ws://") && !StartsWithNoCase(url_, "wss://"))
            why = "not a ws:// address";
        for (char c : url_)
            if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) why = "space or control character";
        if (why.empty() && !evolve_ws_open(id_, url_.c_str(), double(options_.maxMessageBytes),
                                           double(options_.connectTimeoutMs)))
            why = "bad address";
        if (!why.empty()) {
            // Fail must come before Finish, because it does nothing once done_ is set. The game
            // gets onError, then onClose.
            Fail(why);
            Finish("1006 " + why);
        }
    }

    bool Send(std::string text, std::function<void(bool)> onWritten) {
        if (done_ || closing_) return false;
        // The limit counts only messages waiting for the socket to open. With the default of 1024,
        // the 1025th is dropped and its onWritten never runs.
        if (!open_) {
            if (queue_.size() >= options_.maxQueuedSends) {
                Log::Warn("websocket: " + std::to_string(queue_.size()) +
                          " messages already wait to be sent; one more was dropped");
                return false;
            }
            queue_.push_back({std::move(text), std::move(onWritten)});
            return true;
        }
        // True even when the write fails; that result reaches onWritten as false.
        Write(text, std::move(onWritten));
        return true;
    }

    void Close() {
        if (done_ || closing_) return;
        closing_ = true;
        // A socket still connecting is forgotten by the page, so no close event will come and the
        // session must finish here. An open one waits for kClosed to finish it.
        if (!open_) {
            evolve_ws_close(id_, 1000, 1);
            Finish("1000 closed before it opened");
            return;
        }
        evolve_ws_close(id_, 1000, 0);
    }

    // The connection object went: nothing more is reported, and the session goes with it.
    void Detach() {
        // Cleared first, so tasks already posted do nothing when they run. Queued messages are
        // discarded without a report. A second call is harmless, as happens when the client is
        // destroyed before the connection: done_ skips the close and the erase finds nothing.
        sink_->alive = false;
        if (!done_) evolve_ws_close(id_, 1001, 1);
        done_ = true;
        queue_.clear();
        Sessions().erase(id_);
    }

    bool IsOpen() const { return open_ && !closing_ && !done_; }

    void OnEvent(int kind, int code, std::string text) {
        if (done_) return;
        switch (kind) {
            case kOpen:
                open_ = true;
                Deliver([](WebSocketHandlers& h) {
                    if (h.onOpen) h.onOpen();
                });
                // Messages go out in the order they were sent. Each one leaves the queue before it
                // is written, so Finish cannot report it a second time.
                while (!queue_.empty() && !closing_) {
                    Pending p = std::move(queue_.front());
                    queue_.pop_front();
                    Write(p.text, std::move(p.onWritten));
                }
                break;
            case kText:
                Deliver([text = std::move(text)](WebSocketHandlers& h) {
                    if (h.onMessage) h.onMessage(text);
                });
                break;
            case kBinary:
                Fail("binary message refused");
                break;
            case kTooBig:
                Fail("message over " + std::to_string(options_.maxMessageBytes) + " bytes");
                break;
            case kTimedOut:
                Fail("connecting to " + Log::Sanitize(url_, 200) + " timed out after " +
                     std::to_string(options_.connectTimeoutMs) + " ms");
                break;
            // No Finish here: the browser follows an error with a close event, which carries the
            // code.
            case kError:
                Lost();
                break;
            case kClosed: {
                // A connection that ends without a close frame is an error on the desktop;
                // the browser may report only the close (1006) then.
                if (code == 1006 && !closing_) Lost();
                std::string reason = std::to_string(code);
                if (!text.empty()) reason += " " + Log::Sanitize(text, 123);
                // The stored failure explains a 1006 better than the browser does. After a connect
                // timeout the game sees "1006 connecting to ... timed out after 10000 ms" with the
                // default options. Other codes keep the server's text, so 1001 with "bye" gives
                // "1001 bye".
                if (code == 1006 && !error_.empty()) reason = "1006 " + error_;
                Finish(reason);
                break;
            }
            default:
                break;
        }
    }

private:
    struct Pending {
        std::string text;
        std::function<void(bool)> onWritten;
    };

    void Write(const std::string& text, std::function<void(bool)> onWritten) {
        bool ok = evolve_ws_send(id_, text.c_str()) != 0;
        // Posted rather than called, so the callback does not run inside Send.
        if (onWritten) post_([sink = sink_, onWritten = std::move(onWritten), ok] {
            if (sink->alive) onWritten(ok);
        });
    }

    // The browser names no cause, on purpose.
    void Lost() {
        Fail(open_ ? "connection to " + Log::Sanitize(url_, 200) + " lost"
                   : "cannot connect to " + Log::Sanitize(url_, 200));
    }

    void Fail(const std::string& why) {
        // The first failure wins. An error event followed by close code 1006 calls Lost twice, yet
        // onError is posted once.
        if (!error_.empty() || done_) return;
        error_ = why;
        Deliver([why](WebSocketHandlers& h) {
            if (h.onError) h.onError(why);
        });
    }

    // The end: every unsent message reports false, then one close.
    void Finish(const std::string& reason) {
        if (done_) return;
        // Set before the reports go out, so later events, sends and closes are ignored.
        done_ = true;
        open_ = false;
        for (Pending& p : queue_)
            if (p.onWritten) post_([sink = sink_, f = std::move(p.onWritten)] {
                if (sink->alive) f(false);
            });
        queue_.clear();
        Deliver([reason](WebSocketHandlers& h) {
            if (h.onClose) h.onClose(reason);
        });
        Sessions().erase(id_);  // last: this may be the final owner
    }

    // Captures the sink and not the session, which may be erased before the task runs.
    void Deliver(std::function<void(WebSocketHandlers&)> call) {
        post_([sink = sink_, call = std::move(call)] {
            if (sink->alive) call(sink->handlers);
        });
    }

    int id_;
    std::string url_;
    WebSocketOptions options_;
    MainThreadPost post_;
    std::shared_ptr<Sink> sink_;
    std::deque<Pending> queue_;
    std::string error_;
    bool open_ = false;
    // Set by Close: new sends are refused, while an open socket still waits for its close event.
    bool closing_ = false;
    // Final state, set by Finish or Detach and never cleared.
    bool done_ = false;
};

class Connection : public WebSocketConnection {
public:
    explicit Connection(std::shared_ptr<Session> session) : session_(std::move(session)) {}
    ~Connection() override { session_->Detach(); }
    bool Send(std::string text, std::function<void(bool)> onWritten) override {
        return session_->Send(std::move(text), std::move(onWritten));
    }
    void Close() override { session_->Close(); }
    bool IsOpen() const override { return session_->IsOpen(); }

private:
    std::shared_ptr<Session> session_;
};

}  // namespace

BrowserWebSocketClient::BrowserWebSocketClient(MainThreadPost post) : post_(std::move(post)) {}

BrowserWebSocketClient::~BrowserWebSocketClient() {
    // Walks a copy of the map, because Detach erases its own entry and would invalidate the
    // iterator. The copy also keeps each session alive during the call.
    for (auto& [id, session] : std::map(Sessions())) session->Detach();
    Sessions().clear();
}

std::unique_ptr<WebSocketConnection> BrowserWebSocketClient::Connect(const std::string& url,
                                                                     WebSocketHandlers handlers,
                                                                     WebSocketOptions options) {
    auto sink = std::make_shared<Sink>();
    sink->handlers = std::move(handlers);
    int id = gNextId++;
    auto session = std::make_shared<Session>(id, url, options, post_, sink);
    // Registered before Start, since a refused address makes Finish erase the entry at once. Added
    // afterwards, the dead session would stay in the map.
    Sessions()[id] = session;
    session->Start();
    return std::make_unique<Connection>(session);
}

}  // namespace evolve

// The script calls this by name, and the keep-alive mark stops the linker from dropping it. The
// script frees the text buffer on return, so the text is copied into a string; size leaves out the
// terminator.
extern "C" EMSCRIPTEN_KEEPALIVE void evolve_ws_event(int id, int kind, int code, const char* text,
                                                     int size) {
    auto& sessions = evolve::Sessions();
    auto it = sessions.find(id);
    if (it == sessions.end()) return;
    // Holds the session through the call, because Finish erases the map's reference while OnEvent
    // is still running.
    std::shared_ptr<evolve::Session> keep = it->second;
    keep->OnEvent(kind, code, text ? std::string(text, size_t(size)) : std::string());
}
