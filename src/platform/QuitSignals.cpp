#include "platform/QuitSignals.h"

#include <pthread.h>
#include <signal.h>

namespace evolve {
namespace {

sigset_t QuitSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

void QuitSignals::Block() {
    sigset_t set = QuitSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // A closed standard output (`evolve ... | head -1`) or a file size limit must not end
    // the game unsaved: the write fails instead, and whoever wrote says so.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

QuitSignals::QuitSignals(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
    // The new thread inherits this mask; an unblocked signal could end the process by its default
    // action before sigwait takes it.
    Block();
    watcher_ = std::thread([this] {
        sigset_t set = QuitSet();
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) != 0) continue;
            if (stopping_.load()) return;
            onSignal_(signal);
        }
    });
}

QuitSignals::~QuitSignals() {
    // Set before the wake-up is sent, so that the watcher returns instead of reporting it as a
    // quit.
    stopping_.store(true);
    // Wakes the watcher with one of its own signals, aimed at it alone.
    pthread_kill(watcher_.native_handle(), SIGTERM);
    watcher_.join();
}

const char* QuitSignals::Name(int signal) {
    switch (signal) {
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

}  // namespace evolve
