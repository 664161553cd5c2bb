#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace evolve::test {

struct DevServerOptions {
    std::vector<std::string> misbehave;  // devserver --misbehave modes (see devserver --help)
    std::string levelsFile;              // empty: the repository's data/levels.json
    std::string promotionFile;           // empty: the repository's data/promotion.txt
    int slowMs = -1;                     // the slow mode's duration; -1: the server's default
    std::string siteDir;                 // empty: the server's default (build/web/site)
};

// The real tools/devserver on ephemeral loopback ports, one per test: started by the
// constructor (which waits until both ports are bound), stopped by the destructor. Its crash
// folder and log are in a fresh temporary folder, removed afterwards.
class DevServer {
public:
    explicit DevServer(DevServerOptions options = {});
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // False when it did not start; Error() says why.
    bool Running() const { return pid_ > 0; }
    const std::string& Error() const { return error_; }

    int LevelPort() const { return levelPort_; }
    int PromoPort() const { return promoPort_; }
    std::string LevelHost() const;  // "127.0.0.1:PORT", for --level-server
    std::string PromoHost() const;  // "127.0.0.1:PORT", for --promo-server
    std::string LevelUrl(const std::string& path = "/api") const;
    std::string PromoUrl(const std::string& path) const;  // http://127.0.0.1:PORT + path
    std::string StreamUrl() const;                        // ws://127.0.0.1:PORT/api/stream
    std::string ImageBase() const;  // http://127.0.0.1:PORT/images/, for --image-base
    const std::string& CrashDir() const { return crashDir_; }
    // Every crash report file stored so far, sorted by name.
    std::vector<std::string> CrashFiles() const;
    // What the server logged so far (stderr).
    std::string Log() const;

    // SIGTERM and wait; the exit status (0: a clean stop), -1 if it had to be killed.
    int Stop();

private:
    pid_t pid_ = -1;
    int levelPort_ = 0;
    int promoPort_ = 0;
    std::string dir_;
    std::string crashDir_;
    std::string logFile_;
    std::string error_;
};

}  // namespace evolve::test
