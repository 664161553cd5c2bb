// The page around the game: the query as options, one tab per save, the save folder in
// IndexedDB, the load bar, audio on the first gesture, crash reports, and window.evolve for
// automation (see docs/web.md).
"use strict";
(function () {
  const query = new URLSearchParams(location.search);
  const bar = document.getElementById("bar");
  const load = document.getElementById("load");
  const note = document.getElementById("note");
  const canvas = document.getElementById("canvas");
  const say = (text) => { note.textContent = text; note.style.display = "block"; load.style.display = "none"; };
  const dataDir = "/" + (query.get("save") || "evolve").replace(/[^A-Za-z0-9_-]/g, "_");

  // Query parameters are the game's options: ?seed=7&frame-time=0.05&autoplay
  const args = ["--data-dir", dataDir];
  const flags = new Set(["autoplay"]);
  for (const [key, value] of query) {
    if (key === "save" || key === "script") continue;
    if (flags.has(key)) { if (value !== "0" && value !== "false") args.push("--" + key); continue; }
    args.push("--" + key, value);
  }

  // One tab per save, as one game per data folder on the desktop: the Web Locks API where the
  // page is a secure context (localhost, https), else a heartbeat in localStorage.
  function holdLock(name, start) {
    if (navigator.locks && navigator.locks.request) {
      navigator.locks.request(name, { ifAvailable: true }, (lock) => {
        if (!lock) return refused();
        start();
        return new Promise(() => {});  // held until the tab goes
      });
      return;
    }
    const me = Math.random().toString(36).slice(2);
    const key = "evolve-lock:" + name;
    const read = () => { try { return JSON.parse(localStorage.getItem(key) || "null"); } catch (e) { return null; } };
    const held = read();
    if (held && held.id !== me && Date.now() - held.at < 3000) return refused();
    const beat = () => localStorage.setItem(key, JSON.stringify({ id: me, at: Date.now() }));
    beat();
    setInterval(beat, 1000);
    addEventListener("pagehide", () => { const h = read(); if (h && h.id === me) localStorage.removeItem(key); });
    start();
  }
  function refused() {
    const text = "Evolve is already open with this save in another tab; close it first, or play there.";
    console.error("evolve: " + text);
    say(text);
    window.evolve = { state: "refused", error: text };
  }

  const api = window.evolve = {
    state: "loading",  // loading, running, quit, failed, crashed, refused
    error: "",
    storeError: "",
    crash: "",
    scriptDone: false,
    log: [],
  };

  function keep(line) {
    api.log.push(line);
    if (api.log.length > 500) api.log.shift();
  }

  function start() {
    const Module = window.Module = {
      canvas: canvas,
      arguments: args,
      noInitialRun: true,
      print: (t) => { keep(t); console.log(t); },
      printErr: (t) => { keep(t); console.error(t); },
      setStatus: (t) => {
        const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(t || "");
        if (m) bar.style.width = (100 * Number(m[1]) / Number(m[2])) + "%";
      },
      monitorRunDependencies: () => {},
      preRun: [() => {
        FS.mkdir(dataDir);
        FS.mount(IDBFS, {}, dataDir);
        Module.addRunDependency("save");
        FS.syncfs(true, (err) => {
          if (err) {
            // Nothing is written back this run: a write of the empty folder would replace
            // the save that could not be read.
            Module.evolveStoreBlocked = true;
            api.storeError = String(err.message || err.name || err);
            console.error("evolve: store: the browser's storage refused the save (" + api.storeError +
                          "); this tab plays without keeping progress, and the stored save is left as it was");
          }
          Module.removeRunDependency("save");
        });
      }],
      onRuntimeInitialized: async () => {
        const script = query.get("script");
        if (script) {
          try {
            const r = await fetch(script, { cache: "no-store" });
            if (!r.ok) throw new Error("HTTP " + r.status);
            FS.writeFile("/script.txt", await r.text());
            Module.arguments.push("--script", "/script.txt");
          } catch (e) {
            api.state = "failed";
            api.error = "cannot fetch the script " + script + ": " + e.message;
            console.error("evolve: " + api.error);
            say(api.error);
            return;
          }
        }
        Module.callMain(Module.arguments);
      },
      evolveState: (s) => {
        if (s === 1) { api.state = "running"; load.style.display = "none"; }
        if (s === 2) { api.state = "quit"; }
        if (s === 3) { api.state = "failed"; api.error = api.log.slice(-1)[0] || "the game did not start"; say(api.error); }
      },
      evolveCrashed: (kind, file) => {
        api.state = "crashed";
        api.crash = file;
        if (!Module.evolveStoreBlocked) FS.syncfs(false, () => {});
        say("Evolve stopped (" + kind + "). Reload the page to go on; a report will be sent.");
      },
    };

    // Browsers start sound only after a gesture: the first touch or click resumes it.
    const resume = () => {
      const ctx = Module.SDL2 && Module.SDL2.audioContext;
      if (ctx && ctx.state === "suspended") ctx.resume();
    };
    for (const ev of ["pointerdown", "touchstart", "keydown"])
      addEventListener(ev, resume, { capture: true, passive: true });

    const el = document.createElement("script");
    el.src = "evolve.js";
    el.onerror = () => say("The game could not be loaded.");
    document.body.appendChild(el);
  }

  // --- automation: the desktop's script commands and snapshot -------------------------------
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  const take = (ptr) => { const s = ptr ? UTF8ToString(ptr) : ""; if (ptr) Module._free(ptr); return s; };
  const callText = (name, text) => {
    const n = lengthBytesUTF8(text) + 1, p = Module._malloc(n);
    stringToUTF8(text, p, n);
    const out = Module["_" + name](p);
    Module._free(p);
    return out;
  };
  api.ready = () => new Promise((resolve, reject) => {
    const look = () => {
      if (api.state === "running") return resolve();
      if (api.state !== "loading") return reject(new Error(api.error || api.state));
      setTimeout(look, 20);
    };
    look();
  });
  // Runs script lines (one command or several, newline-separated) through the real input
  // path; resolves with the snapshot JSON once they have run, rejects with the script's error.
  api.run = async (lines) => {
    await api.ready();
    const refusal = take(callText("evolve_run", String(lines)));
    if (refusal) throw new Error(refusal);
    do { await frame(); } while (Module._evolve_script_busy() && api.state === "running");
    const failure = take(Module._evolve_script_error());
    if (failure) throw new Error(failure);
    return take(Module._evolve_snapshot());
  };
  api.dump = async () => { await api.ready(); return take(Module._evolve_snapshot()); };
  // Mean milliseconds of a logic frame and of drawing one, over n frames each (the game goes
  // on from where it is: logic frames advance it).
  api.bench = async (n = 300) => {
    await api.ready();
    return { logicMs: Module._evolve_bench(n, 0), drawMs: Module._evolve_bench(n, 1) };
  };
  // The PNG of a file the game wrote (a `screenshot NAME` line), as base64.
  api.file = (path) => {
    const bytes = FS.readFile(path);
    let s = "";
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  };
  // The offscreen software picture of the current frame, as a base64 PNG.
  api.screenshot = async () => { await api.run("screenshot /tmp/screenshot.png"); return api.file("/tmp/screenshot.png"); };

  holdLock("evolve-save:" + dataDir, start);
})();
