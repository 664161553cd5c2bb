#pragma once

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "engine/Component.h"
#include "platform/LogBudget.h"
#include "platform/WebSocket.h"

namespace evolve {

// Sends the crash reports of earlier runs to the promotion server over a connection of its
// own, and answers every server message with the game's identification. A report is sent once
// in a run, and leaves the list only when the server said it stored it: a message
// kStoredPrefix + the report's time as text, answering the reports in the order they went.
// A report written to the socket but never acknowledged (a server that does not read, one
// that refused it, one that does not acknowledge) waits for a later run.
class CrashReporter : public Component {
    EVOLVE_COMPONENT(CrashReporter)
public:
    static constexpr const char* kIdentification = "i am this game";
    static constexpr const char* kStoredPrefix = "Crash report stored with time:";

    std::unique_ptr<WebSocketConnection> ws;

    CrashReporter() = default;
    CrashReporter(const CrashReporter& other) : Component(other) {}
    CrashReporter& operator=(const CrashReporter&) = delete;  // never set to another's values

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
    // Sent on this connection, not yet acknowledged, oldest first: time text and id.
    std::deque<std::pair<std::string, std::string>> awaiting_;
    // A server may push without pause: the lines about its messages are bounded.
    LogBudget saidLines_{"socket said: messages"};
    // Shared with the completions in flight, which may land after the component went.
    std::shared_ptr<LogBudget> sentLines_ = std::make_shared<LogBudget>("Message sent?: completions");
};

}  // namespace evolve
