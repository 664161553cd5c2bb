#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace evolve {

// What the game hears from a WebSocket. Every handler runs on the main thread (through the
// main-thread queue), never after its connection was closed or destroyed.
struct WebSocketHandlers {
    std::function<void()> onOpen;
    std::function<void(const std::string& message)> onMessage;
    std::function<void(const std::string& error)> onError;
    std::function<void(const std::string& reason)> onClose;
};

struct WebSocketOptions {
    long connectTimeoutMs = 10'000;    // TCP connect and the WebSocket handshake, each
    size_t maxMessageBytes = 64 * 1024;
    // A burst of a few hundred replies goes out whole; beyond this a send is dropped, and the
    // drops are counted in one log line each time the queue has room again (and at the end).
    size_t maxQueuedSends = 1024;
    // Messages read but not yet handed to the main thread. At this many the connection stops
    // reading until the main thread has taken some: a server pushing without pause slows to
    // the game's pace instead of filling its queue.
    size_t maxUndeliveredMessages = 256;
};

// One connection. Destroying it closes the socket and detaches its handlers.
class WebSocketConnection {
public:
    virtual ~WebSocketConnection() = default;
    // Queues a text message; written once the connection is open. False: dropped at once
    // (closed or queue full). onWritten, if given, runs on the main thread with true once the
    // whole message was written to the socket, or false if the connection ended first
    // (unless the connection was destroyed: then nothing runs).
    virtual bool Send(std::string text, std::function<void(bool written)> onWritten = {}) = 0;
    // No message is delivered after it; what was queued is still written.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
};

// Connects without waiting: Connect returns at once and onOpen or onError follows.
class WebSocketClient {
public:
    virtual ~WebSocketClient() = default;
    virtual std::unique_ptr<WebSocketConnection> Connect(const std::string& url,
                                                         WebSocketHandlers handlers,
                                                         WebSocketOptions options = {}) = 0;
};

}  // namespace evolve
