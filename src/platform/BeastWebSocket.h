#pragma once

#include <memory>

#include "platform/Http.h"
#include "platform/WebSocket.h"

namespace evolve {

// The WebSocket client over Boost.Beast: one io thread per client object, shared by its
// connections, started at construction and joined by the destructor. Plain ws:// only (the
// promotion server is on the local machine); a wss:// address ends in an error.
//
// Every connection reports through `post` (the engine's main-thread queue), in this order:
// onOpen once it is open, onMessage per text message, at most one onError, then exactly one
// onClose (also after Close()). A destroyed connection reports nothing more, even for events
// already queued on the main thread.
class BeastWebSocketClient : public WebSocketClient {
public:
    explicit BeastWebSocketClient(MainThreadPost post);
    ~BeastWebSocketClient() override;
    BeastWebSocketClient(const BeastWebSocketClient&) = delete;
    BeastWebSocketClient& operator=(const BeastWebSocketClient&) = delete;

    std::unique_ptr<WebSocketConnection> Connect(const std::string& url,
                                                 WebSocketHandlers handlers,
                                                 WebSocketOptions options = {}) override;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace evolve
