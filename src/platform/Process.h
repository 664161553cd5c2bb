#pragma once

#include <string>
#include <vector>

namespace evolve {

// Starts other programs with an argument vector, never through a shell. The URL opener and the
// reminder timers go through it; tests swap in a recorder to see the exact vectors.
class ProcessLauncher {
public:
    struct Result {
        bool started = false;  // false: the program was not found or could not start
        int exitCode = -1;     // its exit status when it ran to the end
        std::string output;    // stdout and stderr together, capped
    };
    virtual ~ProcessLauncher() = default;
    // Runs argv (argv[0] looked up on PATH) and waits for it to end.
    virtual Result Run(const std::vector<std::string>& argv) = 0;
    // Starts argv and does not wait (reaped in the background).
    virtual bool Start(const std::vector<std::string>& argv) = 0;
};

}  // namespace evolve
