#pragma once

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/ObjectRef.h"
#include "platform/Settings.h"
#include "platform/WebSocket.h"

namespace evolve {

// The game's settings, or the built-in defaults where the run gave none (component tests).
inline const Settings& SettingsOf(const Engine& engine) {
    static const Settings defaults;
    const Settings* s = engine.Service<Settings>();
    return s ? *s : defaults;
}

// Opens the promotion server's stream for a component with the four handlers
// OnOpenHandler, OnMessageHandler, OnCloseHandler and OnErrorHandler. The events reach the
// component only while it lives (they come through the main-thread queue, possibly after it
// has gone). Null where the run has no WebSocket client or the settings switch the promotion
// server off (PromotionServerOff tells the two apart).
inline bool PromotionServerOff(const Engine& engine) {
    return SettingsOf(engine).promoServer.empty();
}

template <class T>
std::unique_ptr<WebSocketConnection> ConnectPromotionStream(T& component) {
    WebSocketClient* client = component.GetEngine().template Service<WebSocketClient>();
    if (!client || PromotionServerOff(component.GetEngine())) return nullptr;
    ObjectRef self = component.Object().Ref();
    WebSocketHandlers handlers;
    handlers.onOpen = [self] {
        if (auto* c = self.Get<T>()) c->OnOpenHandler();
    };
    handlers.onMessage = [self](const std::string& m) {
        if (auto* c = self.Get<T>()) c->OnMessageHandler(m);
    };
    handlers.onClose = [self](const std::string& r) {
        if (auto* c = self.Get<T>()) c->OnCloseHandler(r);
    };
    handlers.onError = [self](const std::string& e) {
        if (auto* c = self.Get<T>()) c->OnErrorHandler(e);
    };
    return client->Connect("ws://" + SettingsOf(component.GetEngine()).promoServer + "/api/stream",
                           std::move(handlers));
}

}  // namespace evolve
