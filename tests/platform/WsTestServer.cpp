/*
 * A thread started by the constructor runs Serve, which accepts one connection after another and
 * hands it to Handle until that connection ends. The socket calls block, so the destructor ends
 * them from outside by shutting down the descriptors in listenFd and clientFd. It sets stopping
 * first, so that the woken thread sees the flag and leaves its loops, and joins last. The mutex
 * guards clientFd and received, and changed wakes WaitReceived after a message has been stored.
 */
#include <utility>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <deque>
#include <filesystem>
#include <thread>

#include <sys/socket.h>

#include "WsTestServer.h"

namespace evolve::test {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

struct WsTestServer::Impl {
    Mode mode;
    net::io_context ioc;
    tcp::acceptor acceptor{ioc};
    std::atomic<int> listenFd{-1};
    int clientFd = -1;  // under mutex, cleared before the socket closes
    std::atomic<bool> stopping{false};
    uint16_t port = 0;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> received;
    std::thread thread;

    void Serve() {
        while (!stopping) {
            tcp::socket socket(ioc);
            beast::error_code ec;
            acceptor.accept(socket, ec);
            // Checked again after accept, because a client may connect at the very moment the
            // server is being stopped.
            if (ec || stopping) return;
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Moving the socket into Handle keeps its descriptor, so the number stored here
                // stays valid for the destructor's shutdown.
                clientFd = socket.native_handle();
            }
            Handle(std::move(socket));
        }
    }

    // Declared after the socket, so it runs before the socket closes.
    struct ForgetClient {
        Impl* impl;
        // The system can reuse the number of a closed descriptor. Clearing it under the mutex
        // makes the destructor see either a live client or -1.
        ~ForgetClient() {
            std::lock_guard<std::mutex> lock(impl->mutex);
            impl->clientFd = -1;
        }
    };

    void Handle(tcp::socket socket) {
        beast::error_code ec;
        if (mode == Mode::Silent) {
            ForgetClient forget{this};
            char byte;
            while (!ec && !stopping) socket.read_some(net::buffer(&byte, 1), ec);
            return;
        }
        websocket::stream<tcp::socket> ws(std::move(socket));
        ForgetClient forget{this};
        ws.accept(ec);
        if (ec) return;
        switch (mode) {
            case Mode::CloseAtOnce:
                ws.close(websocket::close_reason(websocket::close_code::normal, kCloseReason), ec);
                break;
            case Mode::DropTcp:
                ws.next_layer().close(ec);
                // Leaves without the echo loop, as there is no connection left to read from.
                return;
            case Mode::Greet:
                ws.text(true);
                // The temporary string lives until the end of this statement, which is long enough
                // because write blocks until it is done.
                ws.write(net::buffer(std::string(kGreeting)), ec);
                break;
            case Mode::Oversized:
                ws.text(true);
                ws.write(net::buffer(std::string(64 * 1024, 'a')), ec);
                ws.write(net::buffer(std::string(64 * 1024 + 1, 'b')), ec);
                break;
            case Mode::Binary:
                ws.binary(true);
                ws.write(net::buffer(std::string("\x01\x02\x03", 3)), ec);
                break;
            default:
                break;
        }
        // Echo until the client closes (or the test ends).
        while (!ec && !stopping) {
            beast::flat_buffer buffer;
            ws.read(buffer, ec);
            if (ec) break;
            std::string text = beast::buffers_to_string(buffer.data());
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Stored before the echo is written, so a client that has its echo back can rely
                // on finding the text in Received.
                received.push_back(text);
            }
            changed.notify_all();
            ws.text(true);
            ws.write(net::buffer(text), ec);
        }
    }
};

WsTestServer::WsTestServer(Mode mode) : impl_(std::make_unique<Impl>()) {
    impl_->mode = mode;
    // Port 0 lets the system choose, so the real number can be read back after bind.
    tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), 0);
    impl_->acceptor.open(endpoint.protocol());
    impl_->acceptor.set_option(net::socket_base::reuse_address(true));
    impl_->acceptor.bind(endpoint);
    impl_->acceptor.listen();
    impl_->port = impl_->acceptor.local_endpoint().port();
    impl_->listenFd = impl_->acceptor.native_handle();
    // Started last, when mode, port and listenFd are set. Clients can already connect, since the
    // socket has been listening since before this line.
    impl_->thread = std::thread([impl = impl_.get()] { impl->Serve(); });
}

WsTestServer::~WsTestServer() {
    impl_->stopping = true;
    // Wakes the blocked accept or read at the system level; the sockets are not shared.
    ::shutdown(impl_->listenFd, SHUT_RDWR);
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        if (impl_->clientFd >= 0) ::shutdown(impl_->clientFd, SHUT_RDWR);
    }
    impl_->thread.join();
}

uint16_t WsTestServer::Port() const { return impl_->port; }

std::string WsTestServer::Url() const {
    return "ws://127.0.0.1:" + std::to_string(impl_->port) + "/api/stream";
}

std::vector<std::string> WsTestServer::Received() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // The copy is made while the lock is still held, so the caller gets a consistent list.
    return impl_->received;
}

bool WsTestServer::WaitReceived(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(impl_->mutex);
    // Returns true at once if enough messages are already there, and false if the time runs out
    // first.
    return impl_->changed.wait_for(lock, timeout,
                                   [&] { return impl_->received.size() >= count; });
}

size_t ThreadCount() {
    size_t n = 0;
    // Linux keeps one directory entry here for each thread of the process.
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

}  // namespace evolve::test
