#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/MainQueue.h"

namespace evolve::test {

// A WebSocket server on an ephemeral loopback port that misbehaves on request. It serves one
// connection at a time on its own thread; the destructor cuts every socket and joins.
class WsTestServer {
public:
    enum class Mode {
        Echo,          // every text message comes back
        Greet,         // sends kGreeting right after the handshake, then echoes
        CloseAtOnce,   // closes with kCloseReason right after the handshake
        Silent,        // accepts the TCP connection and never answers
        Oversized,     // a message of exactly 64 KiB, then one of 64 KiB + 1
        Binary,        // a binary message
        DropTcp,       // handshake, then the TCP connection goes without a close frame
    };
    static constexpr const char* kGreeting = "12@Puzzler@img/a.png@https://example.com/p";
    static constexpr const char* kCloseReason = "bye\x1b[2J";

    explicit WsTestServer(Mode mode);
    ~WsTestServer();
    uint16_t Port() const;
    std::string Url() const;
    // Text messages the server received, in order.
    std::vector<std::string> Received() const;
    bool WaitReceived(size_t count, std::chrono::milliseconds timeout);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Threads of this process now (from /proc).
size_t ThreadCount();

}  // namespace evolve::test
