/*
 * Lets a test play the network, the crash store and the URL opener by hand, without a socket or a
 * file. Connect returns a connection and keeps the Line it shares with it, so the test can drive
 * the line and still read it after the caller has dropped the connection. HTTP requests are
 * answered from a table within the call, while the crash store and the opener record what they are
 * told. Nothing here locks, so calls and checks belong on one thread.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/CrashReports.h"
#include "platform/Http.h"
#include "platform/UrlOpener.h"
#include "platform/WebSocket.h"

namespace evolve::test {

// A WebSocket client whose connections the test opens, feeds and completes by hand (on the
// main thread, as the real client delivers them).
class FakeWebSocket : public WebSocketClient {
public:
    struct Line {
        std::string url;
        WebSocketHandlers handlers;
        bool open = false;
        bool closed = false;
        bool destroyed = false;
        std::vector<std::string> sent;
        std::vector<std::function<void(bool)>> written;

        void Open() {
            // Set before the callback, so a handler that asks IsOpen from inside onOpen gets true.
            open = true;
            if (handlers.onOpen) handlers.onOpen();
        }
        void Message(const std::string& m) {
            // Once the connection is destroyed its handlers may point at a component that is gone,
            // so the message is dropped. Close alone does not stop delivery.
            if (!destroyed && handlers.onMessage) handlers.onMessage(m);
        }
        // Completes the n-th send.
        void Written(size_t n, bool ok) {
            // Counts from 0 and must be below the number of sends; written[n] belongs to sent[n].
            if (!destroyed && written[n]) written[n](ok);
        }
    };
    class Connection : public WebSocketConnection {
    public:
        explicit Connection(std::shared_ptr<Line> line) : line_(std::move(line)) {}
        ~Connection() override { line_->destroyed = true; }
        bool Send(std::string text, std::function<void(bool)> onWritten) override {
            // Only a closed line refuses, and then the callback is neither kept nor called. A send
            // before Open is accepted.
            if (line_->closed) return false;
            line_->sent.push_back(std::move(text));
            line_->written.push_back(std::move(onWritten));
            return true;
        }
        void Close() override {
            line_->closed = true;
            line_->open = false;
        }
        bool IsOpen() const override { return line_->open && !line_->closed; }

    private:
        std::shared_ptr<Line> line_;
    };

    std::vector<std::shared_ptr<Line>> lines;

    std::unique_ptr<WebSocketConnection> Connect(const std::string& url, WebSocketHandlers h,
                                                 WebSocketOptions) override {
        auto line = std::make_shared<Line>();
        line->url = url;
        line->handlers = std::move(h);
        lines.push_back(line);
        return std::make_unique<Connection>(line);
    }
};

// Answers from a table; an address not in it fails as if nobody listened.
class FakeHttp : public HttpClient {
public:
    struct Answer {
        long status;
        std::string body;
    };
    std::map<std::string, Answer> answers;
    std::vector<std::string> asked;
    std::vector<HttpOptions> options;

    std::shared_ptr<HttpRequest> Get(const std::string& url, HttpOptions o) override {
        asked.push_back(url);
        options.push_back(o);
        auto r = std::make_shared<HttpRequest>();
        auto it = answers.find(url);
        if (it == answers.end()) {
            r->result.error = "connection refused";
        } else {
            r->result.status = it->second.status;
            // Integer division keeps the hundreds: 204 / 100 is 2 and passes, 404 / 100 is 4 and
            // fails. A failed answer carries no body.
            r->result.ok = it->second.status / 100 == 2;
            if (r->result.ok)
                r->result.body = it->second.body;
            else
                r->result.error = "HTTP " + std::to_string(it->second.status);
        }
        // The request is finished before the caller receives it, so answers must be in the table
        // before the code under test asks.
        r->done = true;
        return r;
    }
};

class FakeCrashStore : public CrashReportStore {
public:
    std::vector<CrashReport> reports;
    std::vector<std::string> marked;
    const std::vector<CrashReport>& Reports() const override { return reports; }
    void MarkSent(const std::string& id) override {
        marked.push_back(id);
        // Reports() returns this same vector, so the next reporter finds only what is still
        // unsent.
        std::erase_if(reports, [&](const CrashReport& r) { return r.id == id; });
    }
};

class FakeOpener : public UrlOpener {
public:
    std::vector<std::string> opened;
    bool Open(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
};

}  // namespace evolve::test
