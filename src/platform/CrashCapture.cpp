/*
 * Catches fatal signals and leaves a text report of the crash in a crashes folder under the data
 * directory. Install does the work that is unsafe in a signal handler ahead of time: it fixes the
 * paths, program name and UTC offset in static buffers, then hooks the signals and the log. While
 * the program runs, KeepLine copies log lines into a ring. At a crash OnFatalSignal lets one
 * thread through to WriteReport, which reads those buffers, writes the file and prunes old ones,
 * and DieBy then ends the process by the same signal.
 */
#include "platform/CrashCapture.h"

#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/Log.h"

namespace evolve {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kMaxFrames = 64;
// A stack overflow leaves no room on the thread's own stack, so the handler runs on this one. It
// has to hold the report's text buffers, the directory buffer and whatever the unwinder uses.
constexpr size_t kAltStackBytes = 256 * 1024;

// Everything the handler needs is made here before any crash: it may not allocate.
char gDataDir[PATH_MAX];  // made at the crash if missing: a run that never crashes leaves no trace
char gDir[PATH_MAX];
size_t gDirLength = 0;
char gProgram[128];
size_t gProgramLength = 0;
long gUtcOffset = 0;  // seconds east of UTC at install time
alignas(16) char gAltStack[kAltStackBytes];
// 0 until a thread crashes, then the id of the first one that did. It is not reset, since the
// process is about to end.
std::atomic<long> gHandlingThread{0};

// The ring of recent log lines: written under the log's lock, read by the handler. A line
// torn by a crash in the middle of logging is acceptable in a crash report.
char gLines[CrashCapture::kKeptLines][CrashCapture::kLineBytes];
std::atomic<uint32_t> gLineLengths[CrashCapture::kKeptLines];
// Counts the lines ever kept and does not wrap with the ring; a line's slot is its index modulo
// kKeptLines.
std::atomic<uint64_t> gLineCount{0};

// --- async-signal-safe text building ---------------------------------------------------

struct Text {
    // Text past 1024 bytes is silently cut, and no terminating zero is added: a caller that needs
    // a C string must write one.
    char data[1024];
    size_t size = 0;
    void Add(const char* s, size_t n) {
        for (size_t i = 0; i < n && size < sizeof data; ++i) data[size++] = s[i];
    }
    void Add(const char* s) { Add(s, std::strlen(s)); }
    // Digits come out lowest first, so zeros for the width are appended after them and the whole
    // is added backwards: Number(7, 2) stores '7', '0' and adds "07". The do loop makes 0 print as
    // one digit. A width must not exceed the 24-byte buffer.
    void Number(uint64_t v, int width = 0) {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = char('0' + v % 10);
            v /= 10;
        } while (v);
        while (n < width) digits[n++] = '0';
        while (n) Add(&digits[--n], 1);
    }
    void Hex(uintptr_t v) {
        Add("0x");
        char digits[2 * sizeof v];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[v & 15];
            v >>= 4;
        } while (v);
        while (n) Add(&digits[--n], 1);
    }
};

// write() may take only part of the data, so the rest is offered again. An interrupted call is
// retried; on another error the remainder is dropped, as a crash handler has nobody to tell.
void WriteAll(int fd, const char* s, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, s, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        s += w;
        n -= size_t(w);
    }
}
void WriteAll(int fd, const Text& t) {
    WriteAll(fd, t.data, t.size);
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian), without the C library.
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    // Shifts the origin to 0000-03-01, so that years start in March and the leap day falls at the
    // end. Day 0 becomes 719468: era 4, day 135080 of it, year 369 of it, day 306 of that year,
    // month index 10. That gives January 1 of March-based year 1969, and the last line makes it
    // 1970.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

void AddLocalTime(Text& t, int64_t epoch) {
    int64_t local = epoch + gUtcOffset;
    // Rounds down for times before 1970 too, where plain division would round towards zero: -1
    // gives day -1 and second 86399, that is 23:59:59 on 1969-12-31.
    int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    int64_t secs = local - days * 86400;
    int64_t y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    t.Number(uint64_t(y), 4);
    t.Add("-");
    t.Number(m, 2);
    t.Add("-");
    t.Number(d, 2);
    t.Add(" ");
    t.Number(uint64_t(secs / 3600), 2);
    t.Add(":");
    t.Number(uint64_t(secs / 60 % 60), 2);
    t.Add(":");
    t.Number(uint64_t(secs % 60), 2);
}

const char* SignalName(int sig) {
    switch (sig) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
        case SIGABRT:
            return "SIGABRT";
        default:
            return "signal";
    }
}

// "crash-EPOCH-PID.txt" -> EPOCH, or -1 for any other name (the folder's own rule).
int64_t ReportEpoch(const char* name) {
    static const char kPrefix[] = "crash-";
    if (std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return -1;
    const char* p = name + sizeof kPrefix - 1;
    int64_t epoch = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
        // Eighteen digits always fit in an int64_t; a nineteenth rejects the name before the
        // multiplication could overflow.
        if (digits == 18) return -1;
        epoch = epoch * 10 + (*p - '0');
    }
    if (digits == 0 || *p++ != '-') return -1;
    int pidDigits = 0;
    for (; *p >= '0' && *p <= '9'; ++p) ++pidDigits;
    if (pidDigits == 0 || pidDigits > 19 || std::strcmp(p, ".txt") != 0) return -1;
    return epoch;
}

// Mirrors the records that the getdents64 system call writes. The name runs on past its one
// declared byte up to a terminating zero, and reclen leads to the next record. The raw call is
// used because opendir() allocates.
struct Dirent64 {
    uint64_t ino;
    int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

// The report just added counts against the cap: the oldest regular reports beyond `keep`
// go now (oldest by time, then by name, as the folder orders them), not at the next start.
// Links and anything else are never deleted here.
void KeepNewest(int dir, size_t keep) {
    // Sorting would need memory, so each round scans the whole folder and deletes just the oldest
    // report. With 12 reports and a keep of 10, two rounds delete and the third returns. The limit
    // of 64 bounds the time spent in the handler.
    for (int round = 0; round < 64; ++round) {
        size_t count = 0;
        int64_t oldestEpoch = -1;
        char oldest[256] = {0};
        alignas(8) char buffer[4096];
        // The previous round left the directory at its end; without the rewind the next scan would
        // find nothing.
        lseek(dir, 0, SEEK_SET);
        for (;;) {
            long n = syscall(SYS_getdents64, dir, buffer, sizeof buffer);
            if (n <= 0) break;
            for (long at = 0; at < n;) {
                const Dirent64* e = reinterpret_cast<const Dirent64*>(buffer + at);
                at += e->reclen;
                const int64_t epoch = ReportEpoch(e->name);
                if (epoch < 0 || std::strlen(e->name) >= sizeof oldest) continue;
                bool regular = e->type == DT_REG;
                // Some file systems do not fill in the type, so the file itself is asked, without
                // following a link.
                if (e->type == DT_UNKNOWN) {
                    struct stat st {};
                    regular =
                        fstatat(dir, e->name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
                }
                if (!regular) continue;
                ++count;
                if (oldestEpoch < 0 || epoch < oldestEpoch ||
                    (epoch == oldestEpoch && std::strcmp(e->name, oldest) < 0)) {
                    oldestEpoch = epoch;
                    std::strcpy(oldest, e->name);
                }
            }
        }
        if (count <= keep || oldestEpoch < 0) return;
        // A file that cannot be deleted would be chosen again in the following rounds, so the
        // pruning stops here.
        if (unlinkat(dir, oldest, 0) != 0) return;
    }
}

void WriteReport(int sig, const siginfo_t* info) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t epoch = now.tv_sec;
    const pid_t pid = getpid();

    Text name;
    name.Add(gDir, gDirLength);
    name.Add("/.crash-");
    name.Number(uint64_t(epoch));
    name.Add("-");
    name.Number(uint64_t(pid));
    const size_t stem = name.size;
    name.Add(".tmp");
    name.data[name.size < sizeof name.data ? name.size : sizeof name.data - 1] = '\0';
    Text finalName;
    finalName.Add(gDir, gDirLength);
    finalName.Add("/");
    // Skips the slash and the dot and stops before ".tmp": "/.crash-1700000000-42.tmp" yields
    // "crash-1700000000-42", to which ".txt" is added.
    finalName.Add(name.data + gDirLength + 2, stem - gDirLength - 2);
    finalName.Add(".txt");
    finalName
        .data[finalName.size < sizeof finalName.data ? finalName.size : sizeof finalName.data - 1] =
        '\0';

    // Failures are ignored, as the folders usually exist already; whether the open below succeeds
    // is what counts.
    mkdir(gDataDir, 0700);
    mkdir(gDir, 0700);
    // Never through a link planted as crashes/ or as the file: the report stays in the folder.
    const int dir = open(gDir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const char* tempLeaf = name.data + gDirLength + 1;
    const char* finalLeaf = finalName.data + gDirLength + 1;
    int fd = dir < 0 ? -1
                     : openat(dir, tempLeaf, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                              0600);

    Text head;
    head.Add(gProgram, gProgramLength);
    head.Add(" crashed\ntime: ");
    AddLocalTime(head, epoch);
    head.Add("\nsignal: ");
    head.Number(unsigned(sig));
    head.Add(" ");
    head.Add(SignalName(sig));
    // A positive si_code means the kernel raised the signal for a fault. For one sent by raise()
    // or kill(), si_addr holds no fault address.
    if (info && sig != SIGABRT && info->si_code > 0) {
        head.Add(" at address ");
        head.Hex(reinterpret_cast<uintptr_t>(info->si_addr));
    }
    head.Add("\npid: ");
    head.Number(uint64_t(pid));
    head.Add("\n\nbacktrace:\n");

    // The terminal hears it too, in case the folder cannot be written.
    Text note;
    note.Add("evolve: fatal ");
    note.Add(SignalName(sig));
    note.Add(fd >= 0 ? ", report in " : ", no report written to ");
    note.Add(fd >= 0 ? finalName.data : gDir, fd >= 0 ? finalName.size : gDirLength);
    note.Add("\n");
    WriteAll(2, note);
    if (fd < 0) {
        if (dir >= 0) close(dir);
        return;
    }

    // Written before the backtrace: should unwinding a damaged stack fault, the time and signal
    // are already in the temporary file.
    WriteAll(fd, head);
    void* frames[kMaxFrames];
    int count = backtrace(frames, int(kMaxFrames));
    // Writes straight to the descriptor, whereas backtrace_symbols() would allocate its result.
    backtrace_symbols_fd(frames, count, fd);

    static const char kLogHead[] = "\nlast log lines:\n";
    WriteAll(fd, kLogHead, sizeof kLogHead - 1);
    // Pairs with the release store in KeepLine, so the text and lengths of the counted lines are
    // visible here.
    const uint64_t total = gLineCount.load(std::memory_order_acquire);
    // Starts at the oldest line still in the ring. If 100 lines were kept and 250 logged, indexes
    // 150 to 249 are printed, from slot 50 round to slot 49.
    const uint64_t first = total > CrashCapture::kKeptLines ? total - CrashCapture::kKeptLines : 0;
    for (uint64_t i = first; i < total; ++i) {
        size_t slot = size_t(i % CrashCapture::kKeptLines);
        size_t length = gLineLengths[slot].load(std::memory_order_relaxed);
        if (length > CrashCapture::kLineBytes) length = CrashCapture::kLineBytes;
        WriteAll(fd, gLines[slot], length);
        WriteAll(fd, "\n", 1);
    }
    // The contents must reach the disk before the rename, or a power loss could leave the final
    // name on an incomplete file.
    fsync(fd);
    close(fd);
    renameat(dir, tempLeaf, dir, finalLeaf);
    KeepNewest(dir, CrashCapture::kMaxReports);
    close(dir);
}

// Restoring the default action first keeps the raise from entering OnFatalSignal again, and lets
// the parent process see the real signal as the cause of death.
void DieBy(int sig) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    // Blocked while this handler runs: delivered, with the default action, when it returns
    // (a fault also strikes again at the same instruction).
    raise(sig);
}

void OnFatalSignal(int sig, siginfo_t* info, void*) {
    const int savedErrno = errno;
    const long self = long(syscall(SYS_gettid));
    long expected = 0;
    // On failure, expected receives the id of the thread already reporting, which tells a nested
    // crash from one on another thread.
    if (!gHandlingThread.compare_exchange_strong(expected, self)) {
        // A crash inside the report writer ends at once; another thread's crash waits for
        // the first report to end the process.
        if (expected != self) {
            // Waits up to 500 times 10 ms, about 5 seconds, then dies anyway in case the first
            // thread is stuck.
            for (int i = 0; i < 500; ++i) {
                timespec pause{0, 10'000'000};
                nanosleep(&pause, nullptr);
            }
        }
        DieBy(sig);
        return;
    }
    WriteReport(sig, info);
    errno = savedErrno;
    DieBy(sig);
}

void RecordLine(std::string_view prefix, std::string_view line) {
    CrashCapture::KeepLine(prefix, line);
}

}  // namespace

bool CrashCapture::Install(const std::string& dataDir, std::string_view program) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Made absolute now, so that a later change of working directory does not move the reports.
    const std::string data = fs::absolute(fs::path(dataDir), ec).lexically_normal().string();
    const std::string path = (fs::path(data) / "crashes").string();
    if (ec || data.empty() || path.size() + 64 >= sizeof gDir) {
        Log::Warn("crash capture: cannot use " + dataDir + "/crashes" +
                  (ec ? " (" + ec.message() + ")" : std::string(" (path too long)")) +
                  "; crashes leave no report");
        return false;
    }
    std::memcpy(gDataDir, data.data(), data.size());
    gDataDir[data.size()] = '\0';
    std::memcpy(gDir, path.data(), path.size());
    gDir[path.size()] = '\0';
    gDirLength = path.size();
    gProgramLength = std::min(program.size(), sizeof gProgram - 1);
    std::memcpy(gProgram, program.data(), gProgramLength);

    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    gUtcOffset = local.tm_gmtoff;

    // The first backtrace() loads the unwinder; it must not happen inside the handler.
    void* warm[4];
    backtrace(warm, 4);

    stack_t stack{};
    stack.ss_sp = gAltStack;
    stack.ss_size = sizeof gAltStack;
    stack.ss_flags = 0;
    // Not fatal to the installation: without an alternate stack the handler runs on the thread's
    // normal one.
    if (sigaltstack(&stack, nullptr) != 0)
        Log::Warn(std::string("crash capture: no alternate signal stack: ") + std::strerror(errno));

    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // Blocks the other signals on this thread while the report is being written.
    sigfillset(&action.sa_mask);
    // Comes after the buffers are filled, because a signal may arrive as soon as its handler is
    // set.
    for (int sig : kSignals) sigaction(sig, &action, nullptr);
    Log::SetRecorder(&RecordLine);
    return true;
}

// Needs one caller at a time, which the log's lock provides: the count is read and later stored,
// not incremented atomically, so two callers at once would share a slot.
void CrashCapture::KeepLine(std::string_view prefix, std::string_view line) {
    const uint64_t index = gLineCount.load(std::memory_order_relaxed);
    const size_t slot = size_t(index % kKeptLines);
    size_t n = 0;
    for (std::string_view part : {prefix, line}) {
        for (char c : part) {
            if (n == kLineBytes) break;
            unsigned char u = static_cast<unsigned char>(c);
            // A line break inside a message would look like a separate log line in the report.
            // Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable.
            gLines[slot][n++] = (u < 0x20 || u == 0x7f) ? '?' : c;
        }
    }
    gLineLengths[slot].store(uint32_t(n), std::memory_order_relaxed);
    // Published last, so the handler does not count a line before its text and length are in
    // place.
    gLineCount.store(index + 1, std::memory_order_release);
}

void CrashCapture::CrashNow() {
    Log::Error("crash: raising a segmentation fault on purpose");
    // Writing to a page without access rights gives a real fault with an address for the report. A
    // write through a null pointer is undefined, and the compiler might remove it. The raise and
    // abort below end the process if no page could be mapped.
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page != MAP_FAILED) *static_cast<volatile int*>(page) = 1;
    raise(SIGSEGV);
    std::abort();
}

}  // namespace evolve
