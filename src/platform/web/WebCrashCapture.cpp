// The browser's crash capture, behind the desktop's header. A wasm trap or an abort cannot
// run our code any more, so the page does the writing: Install hands it the folder and the
// program's name, KeepLine feeds it the recent log lines, and its handlers (window "error"
// and the module's onAbort) write DATA_DIR/crashes/crash-EPOCH-ID.txt in the desktop's form
// and write the folder through to IndexedDB. The next start reads the report as the desktop
// does.
#include "platform/CrashCapture.h"

#include <emscripten.h>

#include <string>

namespace evolve {
namespace {

// clang-format off
EM_JS(void, evolve_crash_install, (const char* dir, const char* program, int keep, int bytes), {
    const c = Module.evolveCrash = { dir: UTF8ToString(dir), program: UTF8ToString(program),
                                     lines: [], keep: keep, bytes: bytes, written: false };
    // A page load has no process id: a number of its own keeps two reports of one second apart.
    c.id = 1 + Math.floor(Math.random() * 2147483646);
    const write = (kind, what) => {
        if (c.written) return;
        c.written = true;
        const now = new Date();
        const epoch = Math.floor(now.getTime() / 1000);
        const p = (n) => String(n).padStart(2, "0");
        const local = now.getFullYear() + "-" + p(now.getMonth() + 1) + "-" + p(now.getDate()) +
                      " " + p(now.getHours()) + ":" + p(now.getMinutes()) + ":" + p(now.getSeconds());
        const stack = String((what && what.stack) || what || "").split("\n").slice(0, 64);
        const text = c.program + " crashed\ntime: " + local + "\nsignal: " + kind + "\npid: " + c.id +
                     "\n\nbacktrace:\n" + stack.join("\n") + "\n\nlast log lines:\n" +
                     c.lines.map((l) => l + "\n").join("");
        const folder = c.dir + "/crashes";
        const name = folder + "/crash-" + epoch + "-" + c.id + ".txt";
        try {
            try { FS.mkdirTree(folder); } catch (e) {}
            FS.writeFile(name + ".tmp", text);
            FS.rename(name + ".tmp", name);
            console.error("evolve: fatal " + kind + ", report in " + name);
        } catch (e) {
            console.error("evolve: fatal " + kind + ", no report written to " + folder);
        }
        if (Module.evolveCrashed) Module.evolveCrashed(kind, name);
    };
    c.write = write;
    window.addEventListener("error", (e) => {
        const err = e.error || e.message;
        // Only the game's own failures: a wasm trap, or an abort of the runtime.
        if (err instanceof WebAssembly.RuntimeError || (e.error && e.error.name === "RuntimeError"))
            write("wasm trap (" + (e.error ? e.error.message : e.message) + ")", err);
    });
    const previous = Module.onAbort;
    Module.onAbort = (what) => { write("abort (" + String(what).slice(0, 200) + ")", new Error(String(what))); if (previous) previous(what); };
});

EM_JS(void, evolve_crash_keep, (const char* prefix, int prefixBytes, const char* line, int lineBytes), {
    const c = Module.evolveCrash;
    if (!c) return;
    let text = UTF8ToString(prefix, prefixBytes) + UTF8ToString(line, lineBytes);
    if (text.length > c.bytes) text = text.slice(0, c.bytes);
    c.lines.push(text);
    if (c.lines.length > c.keep) c.lines.shift();
});
// clang-format on

}  // namespace

bool CrashCapture::Install(const std::string& dataDir, std::string_view program) {
    std::string name(program);
    evolve_crash_install(dataDir.c_str(), name.c_str(), int(kKeptLines), int(kLineBytes));
    return true;
}

void CrashCapture::KeepLine(std::string_view prefix, std::string_view line) {
    evolve_crash_keep(prefix.data(), int(prefix.size()), line.data(), int(line.size()));
}

void CrashCapture::CrashNow() {
    // A real trap of the wasm machine (the browser's counterpart of a segmentation fault).
    __builtin_trap();
}

}  // namespace evolve
