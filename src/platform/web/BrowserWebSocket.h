#pragma once

#include "platform/Http.h"
#include "platform/WebSocket.h"

namespace evolve {

// The WebSocket client of the browser build, on the page's WebSocket. The desktop's rules
// hold: handlers through `post` in the order onOpen, onMessage per text message, at most one
// onError, exactly one onClose; text only (a binary message is refused with close 1003); a
// message over the cap ends the connection with close 1009; sends wait (up to the queue cap)
// until the connection opens; the connect timeout covers connect and handshake together (the
// browser does both as one). The browser also speaks wss://, which a page served over https
// needs. "Written" means handed to the browser's socket, the last point the page can see.
class BrowserWebSocketClient : public WebSocketClient {
public:
    explicit BrowserWebSocketClient(MainThreadPost post);
    ~BrowserWebSocketClient() override;
    BrowserWebSocketClient(const BrowserWebSocketClient&) = delete;
    BrowserWebSocketClient& operator=(const BrowserWebSocketClient&) = delete;

    std::unique_ptr<WebSocketConnection> Connect(const std::string& url,
                                                 WebSocketHandlers handlers,
                                                 WebSocketOptions options = {}) override;

private:
    MainThreadPost post_;
};

}  // namespace evolve
