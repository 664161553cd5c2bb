#pragma once

#include <memory>
#include <set>
#include <string>

#include "engine/Component.h"
#include "platform/WebSocket.h"

namespace evolve {

// Sends the crash reports of earlier runs to the promotion server over a connection of its
// own, and answers every server message with the game's identification. A report is sent once
// in a run, and leaves the list only when its send completed; one whose send failed (or never
// started, offline) waits for a later run.
class CrashReporter : public Component {
    EVOLVE_COMPONENT(CrashReporter)
public:
    static constexpr const char* kIdentification = "i am this game";

    std::unique_ptr<WebSocketConnection> ws;

    CrashReporter() = default;
    CrashReporter(const CrashReporter& other) : Component(other) {}

    void OnCreate() override;
    void OnFrame() override;
    void OnDestroy() override;

    void OnOpenHandler();
    void OnMessageHandler(const std::string& message);
    void OnCloseHandler(const std::string& reason);
    void OnErrorHandler(const std::string& error);
    static void OnSendComplete(bool success);

    static std::string Message(const std::string& timeText, const std::string& text);

private:
    std::set<std::string> sentThisRun_;
};

}  // namespace evolve
