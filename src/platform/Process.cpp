/*
 * Runs child programs through posix_spawnp in two ways: Run captures the output and waits for the
 * exit status, while Start gives the child no streams and leaves its end to a background thread.
 * Both build their arguments and signal state with the same helpers. Start, ReapLoop and the
 * destructor share running_ and stopping_ under mutex_, and wake_ tells the thread that one of
 * them changed. Run touches none of these, so a long wait for its child holds up nobody else.
 */
#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Log.h"
#include "platform/PosixProcess.h"

extern char** environ;

namespace evolve {
namespace {

// The argument vector as exec wants it; the strings stay owned by the caller's vector.
std::vector<char*> ArgPointers(const std::vector<std::string>& argv) {
    // The pointers hold only while argv lives unchanged. The closing null marks the end for exec,
    // so {"ls", "-l"} becomes three entries.
    std::vector<char*> out;
    out.reserve(argv.size() + 1);
    for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

// Children start with default signal handling and nothing blocked, whatever the game set up
// for itself (crash handlers, an ignored SIGPIPE).
void ResetSignals(posix_spawnattr_t& attr, short extraFlags) {
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // The mask and the default set count only when their flags are set, and a second setflags call
    // would replace the first, so extra flags are joined in here.
    posix_spawnattr_setflags(&attr,
                             short(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | extraFlags));
}

// Only the program's name is logged, which keeps arguments such as reminder titles out of the log.
std::string Describe(const std::vector<std::string>& argv) {
    return Log::Sanitize(argv.empty() ? std::string("(nothing)") : argv[0], 200);
}

}  // namespace

// Setting stopping_ under the mutex means ReapLoop cannot miss it between its check and its sleep.
// Children still running are neither killed nor waited for.
PosixProcessLauncher::~PosixProcessLauncher() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (reaper_.joinable()) reaper_.join();
}

ProcessLauncher::Result PosixProcessLauncher::Run(const std::vector<std::string>& argv) {
    Result result;
    if (argv.empty() || argv[0].empty()) {
        Log::Warn("process: nothing to run");
        return result;
    }
    int fds[2];
    // Both ends close on exec, so a child spawned by another thread at the same moment cannot keep
    // the write end open and delay the end of file.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        Log::Warn(std::string("process: no pipe for ") + Describe(argv) + ": " +
                  std::strerror(errno));
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    ResetSignals(attr, 0);

    std::vector<char*> args = ArgPointers(argv);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The parent's own write end has to go first, or the read loop below would never reach end of
    // file.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        Log::Warn("process: cannot run " + Describe(argv) + ": " + std::strerror(rc));
        return result;
    }
    result.started = true;

    // Read to the end even past the cap, so a chatty child never blocks on a full pipe.
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // At the cap room is 0 and append adds nothing; with 100 bytes left, a full read of 4096
        // keeps its first 100.
        size_t room = kMaxOutputBytes - result.output.size();
        result.output.append(buffer, std::min(size_t(n), room));
    }
    close(fds[0]);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // A death by signal is reported the way shells do it: SIGKILL (9) gives 137.
        result.exitCode = 128 + WTERMSIG(status);
    }
    return result;
}

bool PosixProcessLauncher::Start(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) {
        Log::Warn("process: nothing to start");
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // In a session of its own the child does not get the terminal's Ctrl-C or hangup meant for the
    // game.
    ResetSignals(attr, POSIX_SPAWN_SETSID);

    std::vector<char*> args = ArgPointers(argv);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        Log::Warn("process: cannot start " + Describe(argv) + ": " + std::strerror(rc));
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running_.push_back(pid);
        // The thread is created with the first child that starts, and the pid is already listed
        // when it gets the lock.
        if (!reaper_.joinable()) reaper_ = std::thread([this] { ReapLoop(); });
    }
    wake_.notify_all();
    return true;
}

size_t PosixProcessLauncher::RunningCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_.size();
}

void PosixProcessLauncher::ReapLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        // Only our own children by pid: Run's waitpid and anyone else's stay untouched.
        for (size_t i = 0; i < running_.size();) {
            int status = 0;
            // WNOHANG keeps the lock from being held while a child runs: 0 means still running.
            // ECHILD means there is nothing left to wait for, so that pid is dropped too.
            pid_t r = waitpid(running_[i], &status, WNOHANG);
            if (r == running_[i] || (r < 0 && errno == ECHILD)) {
                running_.erase(running_.begin() + long(i));
            } else {
                ++i;
            }
        }
        // Idle without children; while some run, look again now and then.
        if (running_.empty()) {
            wake_.wait(lock, [this] { return stopping_ || !running_.empty(); });
        } else {
            wake_.wait_for(lock, std::chrono::milliseconds(100));
        }
    }
}

}  // namespace evolve
