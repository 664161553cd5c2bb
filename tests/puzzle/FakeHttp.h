#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Http.h"

namespace evolve::test {

// Records every GET and finishes requests when the test says so, as the real client does
// through the main-thread queue (a cancelled request never becomes done).
class FakeHttp : public HttpClient {
public:
    struct Call {
        std::string url;
        HttpOptions options;
        std::shared_ptr<HttpRequest> request;
    };
    std::vector<Call> calls;

    std::shared_ptr<HttpRequest> Get(const std::string& url, HttpOptions options) override {
        calls.push_back({url, options, std::make_shared<HttpRequest>()});
        return calls.back().request;
    }
    void Answer(size_t i, HttpResult result) {
        auto& r = *calls.at(i).request;
        if (r.cancelled) return;
        r.result = std::move(result);
        r.done = true;
    }
    static HttpResult Body(std::string body) {
        HttpResult r;
        r.ok = true;
        r.status = 200;
        r.body = std::move(body);
        return r;
    }
    static HttpResult Failure(std::string error, long status = 0) {
        HttpResult r;
        r.status = status;
        r.error = std::move(error);
        return r;
    }
};

}  // namespace evolve::test
