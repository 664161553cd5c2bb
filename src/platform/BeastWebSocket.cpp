// The only translation unit that includes Beast: it takes about half a minute to compile.
#include <utility>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <cctype>
#include <charconv>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/BeastWebSocket.h"
#include "platform/Log.h"

namespace evolve {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

class BeastSession;

// What the client and its sessions share. Each session holds a shared_ptr to it, so a connection
// that outlives the client still has a valid io_context under its socket. One thread runs ioc,
// which is why io-thread state needs no lock.
struct BeastWebSocketClient::Core {
    net::io_context ioc;
    // Keeps run() from returning while no connection exists; the destructor releases it so that
    // the thread can end.
    net::executor_work_guard<net::io_context::executor_type> work{ioc.get_executor()};
    MainThreadPost post;
    std::mutex mutex;
    bool stopped = false;                             // under mutex: nothing is posted after it
    std::vector<std::weak_ptr<BeastSession>> sessions;  // io thread only
    std::thread thread;

    // False once the client is going: its io thread may already be gone.
    bool PostToIo(std::function<void()> task) {
        // The lock covers both the check and the post. A task accepted here is therefore queued
        // ahead of the destructor's shutdown task, so a session whose Start was accepted is
        // registered by the time the shutdown looks for it.
        std::lock_guard<std::mutex> lock(mutex);
        if (stopped) return false;
        net::post(ioc, std::move(task));
        return true;
    }
};

namespace {

using Core = BeastWebSocketClient::Core;

struct Target {
    std::string host;  // without the brackets of an IPv6 literal
    uint16_t port = 80;
    std::string hostHeader;
    std::string path = "/";
};

bool StartsWithNoCase(const std::string& s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        // Only s is folded, so the prefix must be given in lower case. The cast matters because
        // tolower is undefined for negative char values.
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    }
    return true;
}

// ws://host[:port][/path[?query]]; empty when fine, else why not.
std::string ParseUrl(const std::string& url, Target& out) {
    if (StartsWithNoCase(url, "wss://")) return "wss:// is not supported (plain ws:// only)";
    if (!StartsWithNoCase(url, "ws://")) return "not a ws:// address";
    std::string rest = url.substr(5);
    size_t slash = rest.find_first_of("/?");
    std::string authority = rest.substr(0, slash);
    if (slash != std::string::npos) {
        out.path = rest.substr(slash);
        if (out.path[0] == '?') out.path = "/" + out.path;
    }
    std::string portText;
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string::npos) return "bad IPv6 host";
        // For "[::1]:80" the closing bracket is at index 4, so the host is the 3 characters after
        // the opening one.
        out.host = authority.substr(1, close - 1);
        std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') return "bad host";
            portText = after.substr(1);
        }
    } else {
        // The first colon ends the host, so IPv6 needs brackets: a bare "::1" leaves an empty host
        // and is refused, and "a:b:c" fails later with the port text "b:c".
        size_t colon = authority.find(':');
        out.host = authority.substr(0, colon);
        if (colon != std::string::npos) portText = authority.substr(colon + 1);
    }
    if (out.host.empty()) return "no host";
    // Both strings end up in the HTTP upgrade request, where a space or line break would change
    // its structure.
    for (char c : out.path + out.host) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return "space or control character";
    }
    if (!portText.empty()) {
        unsigned value = 0;
        auto [p, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
        if (ec != std::errc() || p != portText.data() + portText.size() || value == 0 ||
            value > 65535)
            return "bad port";
        out.port = uint16_t(value);
    }
    out.hostHeader = authority;
    return {};
}

// The text given to onClose: the peer's code and reason, such as "1000 bye", or the fallback when
// the peer sent no code.
std::string ReasonText(const websocket::close_reason& r, const std::string& fallback) {
    if (r.code == websocket::close_code::none) return fallback;
    std::string text = std::to_string(r.code);
    if (!r.reason.empty())
        text += " " + Log::Sanitize(std::string_view(r.reason.data(), r.reason.size()), 123);
    return text;
}

// The main-thread side of a connection: its handlers, live until the connection goes.
struct Sink {
    bool alive = true;           // main thread only
    bool takesMessages = true;   // main thread only: false once the game closed it
    WebSocketHandlers handlers;
};

}  // namespace

// The io-thread side of one connection. Its state is touched on the io thread only, except
// the send queue (under mutex_) and the open flag.
class BeastSession : public std::enable_shared_from_this<BeastSession> {
public:
    BeastSession(std::shared_ptr<Core> core, std::string url, WebSocketOptions options,
                 std::shared_ptr<Sink> sink)
        : core_(std::move(core)),
          url_(std::move(url)),
          options_(options),
          sink_(std::move(sink)),
          resolver_(std::in_place, core_->ioc),
          ws_(std::in_place, core_->ioc) {}

    // --- any thread ---------------------------------------------------------------------
    bool Send(std::string text, std::function<void(bool)> onWritten) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!accepting_) return false;
            if (queue_.size() >= options_.maxQueuedSends) {
                // One line for the first drop of a run of them; the rest are counted.
                if (dropped_++ == 0)
                    Log::Warn("websocket: " + std::to_string(queue_.size()) +
                              " messages already wait to be sent; dropping what comes "
                              "until there is room");
                return false;
            }
            ReportDropped();
            queue_.push_back({std::move(text), std::move(onWritten)});
        }
        if (core_->PostToIo([self = shared_from_this()] { self->PumpWrites(); })) return true;
        std::lock_guard<std::mutex> lock(mutex_);
        accepting_ = false;
        queue_.clear();
        return false;
    }

    // What was queued before is still written, then the close handshake runs.
    void Close() {
        // Done on the caller's thread, so a Send right after Close is refused even if the io
        // thread has not yet seen the request.
        StopAccepting();
        core_->PostToIo([self = shared_from_this()] { self->RequestClose(true); });
    }

    bool IsOpen() const { return open_.load(); }

    // --- io thread ----------------------------------------------------------------------
    void Start() {
        // Registered before any operation starts, so that the client's destructor can find the
        // session and shut it down.
        core_->sessions.push_back(weak_from_this());
        if (state_ == State::Done) return;
        std::string why = ParseUrl(url_, target_);
        if (!why.empty()) return Fail(why);
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = std::chrono::milliseconds(options_.connectTimeoutMs);
        // A connection may stay silent for as long as it likes: there is no idle limit and no ping
        // to probe it. Only the handshake time-out above applies, and it also bounds the closing
        // handshake.
        timeouts.idle_timeout = websocket::stream_base::none();
        timeouts.keep_alive_pings = false;
        ws_->set_option(timeouts);
        ws_->read_message_max(options_.maxMessageBytes);

        // An address literal needs no resolver (which would start a thread of its own).
        boost::system::error_code ec;
        net::ip::address address = net::ip::make_address(target_.host, ec);
        // The clock starts before a name is looked up, so a slow lookup uses up part of the time
        // left for connecting.
        beast::get_lowest_layer(*ws_).expires_after(
            std::chrono::milliseconds(options_.connectTimeoutMs));
        if (!ec) {
            // The handler's self keeps the session alive while the operation is pending, as in the
            // other asynchronous calls here; the front may be destroyed meanwhile.
            beast::get_lowest_layer(*ws_).async_connect(
                tcp::endpoint(address, target_.port),
                [self = shared_from_this()](beast::error_code e) { self->OnConnect(e); });
            return;
        }
        resolver_->async_resolve(
            target_.host, std::to_string(target_.port),
            [self = shared_from_this()](beast::error_code e, tcp::resolver::results_type found) {
                self->OnResolve(e, std::move(found));
            });
    }

    // The front was destroyed: close politely if open, at once otherwise; report nothing.
    void Abandon() {
        StopAccepting();
        // Without flush the waiting messages are dropped. Their reports still get posted, but find
        // a dead sink and run nothing.
        core_->PostToIo([self = shared_from_this()] { self->RequestClose(false); });
    }

    // The client is going: end now and drop the socket, so no operation is left pending.
    // The socket closes here; the stream itself stays until the operations still pending on
    // it (a close handshake, a read) have ended with an error, since they use it then.
    void Shutdown() { Finish("1001 the game is closing"); }

private:
    enum class State { Connecting, Open, Closing, Done };
    struct Pending {
        std::string text;
        std::function<void(bool)> onWritten;
    };

    template <class F>
    void Deliver(F&& f) {
        // The task owns a share of the sink, so the handlers' storage outlives the session if need
        // be. Handlers are reached only inside the posted task, which keeps them on the main
        // thread.
        core_->post([sink = sink_, f = std::forward<F>(f)]() mutable {
            if (sink->alive) f(sink->handlers);
        });
    }
    void DeliverWritten(std::function<void(bool)> onWritten, bool written) {
        if (!onWritten) return;
        core_->post([sink = sink_, onWritten = std::move(onWritten), written] {
            if (sink->alive) onWritten(written);
        });
    }

    // The main thread took a delivered message: reading goes on once there is room.
    void MessageTaken() {
        if (undelivered_.fetch_sub(1) == options_.maxUndeliveredMessages)
            core_->PostToIo([self = shared_from_this()] { self->ResumeReading(); });
    }

    // Under mutex_.
    void ReportDropped() {
        if (dropped_ == 0) return;
        Log::Warn("websocket: " + std::to_string(dropped_) +
                  " messages were dropped while the send queue was full");
        dropped_ = 0;
    }

    void StopAccepting() {
        open_ = false;
        std::lock_guard<std::mutex> lock(mutex_);
        accepting_ = false;
    }
    // Queued but not yet written: they will never be.
    void FailQueued() {
        std::deque<Pending> dropped;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            accepting_ = false;
            // Taken out in one step so that the callbacks are posted without holding mutex_, which
            // Send needs on other threads.
            dropped.swap(queue_);
        }
        for (Pending& p : dropped) DeliverWritten(std::move(p.onWritten), false);
    }

    std::string Where() const { return target_.hostHeader.empty() ? url_ : target_.hostHeader; }

    void OnResolve(beast::error_code ec, tcp::resolver::results_type found) {
        // Finish may have run during the lookup, through a close or the client's shutdown. The
        // late result is then ignored, without an error report.
        if (state_ != State::Done && !ec && ws_) {
            beast::get_lowest_layer(*ws_).async_connect(
                found, [self = shared_from_this()](beast::error_code e, const tcp::endpoint&) {
                    self->OnConnect(e);
                });
            return;
        }
        if (state_ == State::Done) return;
        Fail("cannot resolve " + Log::Sanitize(target_.host, 200) + ": " + ec.message());
    }

    void OnConnect(beast::error_code ec) {
        if (state_ == State::Done) return;
        if (ec == beast::error::timeout)
            return Fail("connecting to " + Where() + " timed out after " +
                        std::to_string(options_.connectTimeoutMs) + " ms");
        if (ec) return Fail("cannot connect to " + Where() + ": " + ec.message());
        // From here the WebSocket's own time-outs apply (handshake and close).
        beast::get_lowest_layer(*ws_).expires_never();
        ws_->async_handshake(target_.hostHeader, target_.path,
                             [self = shared_from_this()](beast::error_code e) {
                                 self->OnHandshake(e);
                             });
    }

    void OnHandshake(beast::error_code ec) {
        if (state_ == State::Done) return;
        if (ec == beast::error::timeout)
            return Fail("handshake with " + Where() + " timed out after " +
                        std::to_string(options_.connectTimeoutMs) + " ms");
        if (ec) return Fail("handshake with " + Where() + " failed: " + ec.message());
        // The state turns Open before PumpWrites, which would otherwise refuse to run. onOpen is
        // posted before the first read starts, so it is queued ahead of the first onMessage. The
        // pump then sends what was queued while connecting.
        state_ = State::Open;
        open_ = true;
        Deliver([](WebSocketHandlers& h) {
            if (h.onOpen) h.onOpen();
        });
        Read();
        PumpWrites();
    }

    // One read is pending at a time, and OnRead starts the next. Reading is also how the stream
    // handles control frames, so without a pending read a close from the peer would go unnoticed.
    void Read() {
        ws_->async_read(buffer_, [self = shared_from_this()](beast::error_code e, size_t) {
            self->OnRead(e);
        });
    }

    void OnRead(beast::error_code ec) {
        if (state_ == State::Done) return;
        if (ec == websocket::error::closed)
            return Finish(ReasonText(ws_->reason(), "1000 closed"));
        if (ec == websocket::error::message_too_big)
            return Fail("message over " + std::to_string(options_.maxMessageBytes) + " bytes");
        if (ec == net::error::operation_aborted && state_ == State::Closing) return;
        if (ec) return Fail("connection to " + Where() + " lost: " + ec.message());
        if (ws_->got_binary()) {
            buffer_.consume(buffer_.size());
            return Fail("binary message refused", websocket::close_code::unknown_data);
        }
        // After Close() nothing more is wanted of the server.
        if (closeWanted_) {
            buffer_.consume(buffer_.size());
            return Read();
        }
        std::string text = beast::buffers_to_string(buffer_.data());
        buffer_.consume(buffer_.size());
        // Counted before it is posted: the main thread may take it at once.
        size_t waiting = ++undelivered_;
        core_->post([sink = sink_, weak = weak_from_this(), text = std::move(text)] {
            if (sink->alive && sink->takesMessages && sink->handlers.onMessage)
                sink->handlers.onMessage(text);
            if (auto self = weak.lock()) self->MessageTaken();
        });
        if (waiting >= options_.maxUndeliveredMessages) {
            readPaused_ = true;
            return;
        }
        Read();
    }

    void ResumeReading() {
        if (!readPaused_) return;
        readPaused_ = false;
        // A close under way reads the rest itself.
        if (state_ == State::Open && !closeWanted_) Read();
    }

    // The single place where writes start, as the stream allows one at a time. Each finished write
    // calls it again until the queue is empty, and only then does a wanted close begin. With two
    // messages queued at Close, the order is first write, second write, close handshake.
    void PumpWrites() {
        if (state_ != State::Open || writing_) return;
        bool empty = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            empty = queue_.empty();
            if (!empty) {
                // Moved into a member because async_write reads the text until its handler runs; a
                // local would be gone by then.
                inFlight_ = std::move(queue_.front());
                queue_.pop_front();
            }
        }
        if (empty) {
            if (closeWanted_) StartClosing();
            return;
        }
        writing_ = true;
        ws_->text(true);
        ws_->async_write(net::buffer(inFlight_.text),
                         [self = shared_from_this()](beast::error_code e, size_t) {
                             self->OnWritten(e);
                         });
    }

    void OnWritten(beast::error_code ec) {
        writing_ = false;
        // Reported even when the session is already Done, since this message had left the queue
        // and FailQueued cannot cover it. True means the write completed, not that the peer has
        // read the message.
        DeliverWritten(std::move(inFlight_.onWritten), !ec);
        inFlight_ = {};
        if (state_ == State::Done) return;
        if (ec) {
            if (state_ == State::Closing) return;
            return Fail("sending to " + Where() + " failed: " + ec.message());
        }
        PumpWrites();
    }

    // A polite close once the message being written is out; with flush, the queued ones
    // are written first, else they report false at once.
    void RequestClose(bool flush, websocket::close_code code = websocket::close_code::normal) {
        // A request made before StartClosing has run still acts: destroying the front after Close,
        // while messages are waiting, drops those messages.
        if (state_ == State::Done || state_ == State::Closing) return;
        closeWanted_ = true;
        closeCode_ = code;
        open_ = false;
        // There is no WebSocket session yet to close with a handshake, so the attempt is cut off
        // and queued messages report false.
        if (state_ == State::Connecting) return Finish("1000 closed before it opened");
        if (flush) {
            std::lock_guard<std::mutex> lock(mutex_);
            accepting_ = false;
        } else {
            FailQueued();
        }
        // If a write is running this returns at once, and OnWritten pumps again; if nothing is
        // left to send, the close starts here.
        PumpWrites();
    }

    void StartClosing() {
        if (state_ != State::Open) return;
        // Leaving Open stops PumpWrites, so no message is written after the close frame.
        state_ = State::Closing;
        ws_->async_close(closeCode_, [self = shared_from_this()](beast::error_code e) {
            self->OnClosed(e);
        });
    }

    void OnClosed(beast::error_code ec) {
        if (state_ == State::Done) return;
        if (ec && ec != websocket::error::closed) {
            Finish("1006 " + ec.message());
            return;
        }
        // Without a code from the peer the text is the code we sent, such as "1000". OnRead may
        // see the same close first; whichever comes first finishes the session and the other
        // returns early.
        Finish(ReasonText(ws_->reason(), std::to_string(closeCode_)));
    }

    // One error per connection; an open connection is then closed politely.
    void Fail(const std::string& why,
              websocket::close_code code = websocket::close_code::internal_error) {
        if (state_ == State::Done) return;
        // A connection can fail again while it closes, so the flag limits it to one onError. A
        // refused binary message gives onError, then a close handshake, then onClose; a failed
        // connect gives onError and onClose straight away.
        if (!errorReported_) {
            errorReported_ = true;
            Deliver([why](WebSocketHandlers& h) {
                if (h.onError) h.onError(why);
            });
        }
        if (state_ == State::Open && ws_ && ws_->is_open()) return RequestClose(false, code);
        Finish("1006 " + why);
    }

    // The end: every unsent message reports false, then one close.
    void Finish(const std::string& reason) {
        if (state_ == State::Done) return;
        state_ = State::Done;
        open_ = false;
        FailQueued();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ReportDropped();
        }
        if (resolver_) resolver_->cancel();
        if (ws_) {
            beast::error_code ignored;
            beast::get_lowest_layer(*ws_).socket().close(ignored);
            beast::get_lowest_layer(*ws_).cancel();
        }
        Deliver([reason](WebSocketHandlers& h) {
            if (h.onClose) h.onClose(reason);
        });
    }

    // core_ first: the socket and resolver below must go before the io_context does.
    std::shared_ptr<Core> core_;
    std::string url_;
    WebSocketOptions options_;
    std::shared_ptr<Sink> sink_;
    std::optional<tcp::resolver> resolver_;
    std::optional<websocket::stream<beast::tcp_stream>> ws_;
    Target target_;
    beast::flat_buffer buffer_;

    std::mutex mutex_;
    std::deque<Pending> queue_;  // under mutex_
    bool accepting_ = true;      // under mutex_
    size_t dropped_ = 0;         // under mutex_: sends refused since the last line about them
    std::atomic<bool> open_{false};
    std::atomic<size_t> undelivered_{0};  // posted to the main thread, not yet taken
    bool readPaused_ = false;

    State state_ = State::Connecting;
    Pending inFlight_;
    bool writing_ = false;
    bool closeWanted_ = false;
    websocket::close_code closeCode_ = websocket::close_code::normal;
    bool errorReported_ = false;
};

namespace {

class BeastConnection : public WebSocketConnection {
public:
    BeastConnection(std::shared_ptr<BeastSession> session, std::shared_ptr<Sink> sink)
        : session_(std::move(session)), sink_(std::move(sink)) {}
    ~BeastConnection() override {
        // Detach first: events already queued on the main thread see a dead sink.
        sink_->alive = false;
        sink_->handlers = {};
        session_->Abandon();
    }
    bool Send(std::string text, std::function<void(bool)> onWritten) override {
        return session_->Send(std::move(text), std::move(onWritten));
    }
    void Close() override {
        sink_->takesMessages = false;  // also those already on their way to the main thread
        session_->Close();
    }
    bool IsOpen() const override { return session_->IsOpen(); }

private:
    std::shared_ptr<BeastSession> session_;
    std::shared_ptr<Sink> sink_;
};

}  // namespace

BeastWebSocketClient::BeastWebSocketClient(MainThreadPost post) : core_(std::make_shared<Core>()) {
    core_->post = std::move(post);
    // A raw pointer is enough for the thread, as the destructor joins it before giving up core_.
    // post is set before the thread starts, so the thread sees it without a lock.
    Core* core = core_.get();
    core_->thread = std::thread([core] { core->ioc.run(); });
}

BeastWebSocketClient::~BeastWebSocketClient() {
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        // Set under the same lock as the post below, so nothing can be queued through PostToIo
        // behind the shutdown task. The sessions are ended on the io thread because their state
        // belongs to it.
        core_->stopped = true;
        Core* core = core_.get();
        net::post(core_->ioc, [core] {
            for (std::weak_ptr<BeastSession>& weak : core->sessions) {
                if (std::shared_ptr<BeastSession> s = weak.lock()) s->Shutdown();
            }
            core->sessions.clear();
        });
    }
    // With every socket gone the io thread runs out of work and ends.
    core_->work.reset();
    // Waits for the aborted operations' handlers, which may still call post. Whatever post uses
    // must therefore outlive this destructor.
    core_->thread.join();
}

// Returns a connection at once, without waiting for the network. A bad address is not visible in
// the return value either: it arrives as onError followed by onClose, posted to the main thread.
std::unique_ptr<WebSocketConnection> BeastWebSocketClient::Connect(const std::string& url,
                                                                   WebSocketHandlers handlers,
                                                                   WebSocketOptions options) {
    auto sink = std::make_shared<Sink>();
    sink->handlers = std::move(handlers);
    auto session = std::make_shared<BeastSession>(core_, url, options, sink);
    if (!core_->PostToIo([session] { session->Start(); })) {
        core_->post([sink] {
            if (sink->alive && sink->handlers.onError) sink->handlers.onError("client is closing");
        });
    }
    return std::make_unique<BeastConnection>(session, sink);
}

}  // namespace evolve
