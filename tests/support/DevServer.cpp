/*
 * Runs the server as a child process: the constructor builds its command line, sends its stderr to
 * a log file and reads its stdout through a pipe until both port numbers are known. A start that
 * fails leaves pid_ at -1 and a message in error_, so callers check Running() before they use a
 * port or a URL. Stop() ends the child and resets pid_, which turns a second call into a no-op.
 * The destructor relies on that, and stops the child before it removes the folder with the log and
 * the crash files.
 */
#include "support/DevServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace evolve::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Reads the port lines the server prints once it listens; sanitizer builds start slowly.
bool ReadPorts(int fd, int& level, int& promo, std::string& error) {
    std::string text;
    auto end = std::chrono::steady_clock::now() + 30s;
    while (level == 0 || promo == 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            error = "devserver printed no ports in time";
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        // A time-out or an interrupted poll goes back to the deadline check above, which alone
        // decides when to give up.
        if (::poll(&p, 1, int(left.count())) <= 0) continue;
        char buf[256];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) {
            error = "devserver ended before it listened";
            return false;
        }
        text.append(buf, size_t(n));
        // Parsing starts over from everything received so far, since one read may bring only part
        // of the output.
        std::istringstream lines(text);
        std::string key;
        int port = 0;
        while (lines >> key >> port) {
            if (key == "level-port") level = port;
            if (key == "promo-port") promo = port;
        }
    }
    return true;
}

}  // namespace

DevServer::DevServer(DevServerOptions options) {
    std::string tmpl = (fs::temp_directory_path() / "evolve-devserver-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's writable buffer. On failure dir_
    // stays empty and the destructor removes nothing.
    if (!::mkdtemp(tmpl.data())) {
        error_ = "cannot make a temporary folder";
        return;
    }
    dir_ = tmpl;
    crashDir_ = dir_ + "/crashes";
    logFile_ = dir_ + "/devserver.log";

    std::vector<std::string> args = {EVOLVE_DEVSERVER, "--port", "0", "--promo-port", "0",
                                     "--crash-dir",    crashDir_};
    for (const std::string& m : options.misbehave) {
        args.push_back("--misbehave");
        args.push_back(m);
    }
    if (!options.levelsFile.empty()) args.insert(args.end(), {"--levels", options.levelsFile});
    if (!options.promotionFile.empty())
        args.insert(args.end(), {"--promotion", options.promotionFile});
    if (!options.siteDir.empty()) args.insert(args.end(), {"--site", options.siteDir});
    if (options.slowMs >= 0) args.insert(args.end(), {"--slow-ms", std::to_string(options.slowMs)});
    // These pointers borrow the buffers of args, so args must not change or go away before the
    // spawn. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    // Close-on-exec keeps both pipe ends out of the child, except for the copy that adddup2 places
    // at descriptor 1.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        error_ = "cannot make a pipe";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, logFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    // The parent's write end is closed next: while it stayed open, ReadPorts could not see the end
    // of the pipe when the child dies early.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        error_ = std::string("cannot start ") + EVOLVE_DEVSERVER;
        return;
    }
    pid_ = pid;
    bool ok = ReadPorts(out[0], levelPort_, promoPort_, error_);
    ::close(out[0]);
    if (!ok) {
        // The log is read into the message first; Stop() then sets pid_ to -1, so Running() is
        // false although the spawn itself worked.
        error_ += ": " + Log();
        Stop();
    }
}

DevServer::~DevServer() {
    Stop();
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
}

int DevServer::Stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    auto end = std::chrono::steady_clock::now() + 20s;
    pid_t done = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs, so this polls every 5 ms for up
    // to 20 seconds before SIGKILL.
    while ((done = ::waitpid(pid_, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    if (done == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return -1;
    }
    pid_ = -1;
    // A child ended by a signal has no exit status and is reported as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string DevServer::LevelHost() const {
    return "127.0.0.1:" + std::to_string(levelPort_);
}
std::string DevServer::PromoHost() const {
    return "127.0.0.1:" + std::to_string(promoPort_);
}
std::string DevServer::LevelUrl(const std::string& path) const {
    return "http://" + LevelHost() + path;
}
std::string DevServer::PromoUrl(const std::string& path) const {
    return "http://" + PromoHost() + path;
}
std::string DevServer::StreamUrl() const {
    return "ws://" + PromoHost() + "/api/stream";
}
std::string DevServer::ImageBase() const {
    return PromoUrl("/images/");
}

std::vector<std::string> DevServer::CrashFiles() const {
    std::vector<std::string> files;
    std::error_code ec;
    // With the error code, a crash folder that does not exist gives an empty list instead of an
    // exception.
    for (const auto& e : fs::directory_iterator(crashDir_, ec))
        if (e.path().extension() == ".txt") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

std::string DevServer::Log() const {
    std::ifstream in(logFile_);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace evolve::test
