#pragma once

#include <string>
#include <string_view>

namespace evolve {

// One plain line per message, to stderr and (optionally) a log file. Thread-safe.
class Log {
public:
    static void Info(std::string_view line);
    static void Warn(std::string_view line);
    static void Error(std::string_view line);
    static void Debug(std::string_view line);
    // An error line that carries its own mark ("ERROR: ...", "*Error:..."): written as it
    // stands, and shown on the terminal like the other errors.
    static void PlainError(std::string_view line);

    // Also append every line to this file (empty path: stderr only).
    static bool OpenFile(const std::string& path);
    static void CloseFile();
    // Tests silence stderr; the capture hook still sees every line.
    static void SetQuiet(bool quiet);
    // Only warnings and errors reach stderr; the file, the capture hook and the recorder still
    // see every line.
    static void SetTerminalProblemsOnly(bool problemsOnly);
    using Capture = void (*)(std::string_view line);
    static void SetCapture(Capture capture);
    // Sees every line with its level prefix; the crash capture keeps the last ones for its
    // report. It runs under the log's lock, so it must not log.
    using Recorder = void (*)(std::string_view prefix, std::string_view line);
    static void SetRecorder(Recorder recorder);

    // Text that came from a peer: capped in length, control characters replaced.
    static std::string Sanitize(std::string_view peerText, size_t maxLength = 512);
};

}  // namespace evolve
