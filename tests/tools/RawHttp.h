#pragma once
// One HTTP request over a real loopback socket, the target sent exactly as given (no
// normalising client in between), for the devserver's tests.
#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio.hpp>
#include <cstdlib>
#include <string>
#include <utility>  // before Asio: Boost 1.74 with g++ 12 in C++20

namespace evolve::test {

struct RawReply {
    int status = 0;
    std::string head;  // the status line and headers
    std::string body;
    // A header's value ("" when absent); the name is matched without regard to case.
    std::string Header(const std::string& name) const {
        std::string lower = "\r\n";
        for (char c : head) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string key = "\r\n";
        for (char c : name) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        key += ":";
        size_t at = lower.find(key);
        if (at == std::string::npos) return "";
        at += key.size() - 2;  // "\r\n" was put in front of the copy
        size_t end = head.find("\r\n", at);
        std::string value = head.substr(at, end - at);
        while (!value.empty() && value[0] == ' ') value.erase(0, 1);
        return value;
    }
};

// headersOnly: stop once the headers are in (a WebSocket upgrade keeps the connection open).
inline RawReply RawHttp(int port, const std::string& target, const std::string& method = "GET",
                        const std::string& extraHeaders = "", bool headersOnly = false) {
    namespace net = boost::asio;
    net::io_context ioc;
    net::ip::tcp::socket s(ioc);
    s.connect({net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
    timeval limit{5, 0};  // a server that never answers fails the test instead of hanging it
    ::setsockopt(s.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string req = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                      std::to_string(port) + "\r\n" + extraHeaders + "\r\n";
    net::write(s, net::buffer(req));
    std::string reply;
    boost::system::error_code ec;
    char buf[65536];
    while (!(headersOnly && reply.find("\r\n\r\n") != std::string::npos)) {
        size_t n = s.read_some(net::buffer(buf), ec);
        if (ec) break;
        reply.append(buf, n);
    }
    RawReply r;
    if (reply.size() > 12) r.status = std::atoi(reply.substr(9, 3).c_str());
    size_t body = reply.find("\r\n\r\n");
    r.head = reply.substr(0, body);
    if (body != std::string::npos) r.body = reply.substr(body + 4);
    return r;
}

}  // namespace evolve::test
