// Speed figures of the browser build, in Debian's chromium over loopback (not a test: it
// prints them). Run after the site is built:
//   node tests/web/bench.mjs            (EVOLVE_WEB_SITE, EVOLVE_DEVSERVER as for the tests)
// - page weight: every file the page loaded, raw and gzip -9 (what a compressing host sends)
// - page load to the game's first frame, and to the first main-scene frame (the loading
//   screen hands over after its 3 s), mean of 5 cold loads in fresh profiles
// - bench/web/Figures.cpp side by side: a logic frame with 60 board objects and the software
//   render of that scene at 540x960, native (build/release/bench/evolve-figures) and wasm in
//   chromium (build/web/game/evolve-figures.js: ninja -C build/web/game evolve-figures)
//   node tests/web/bench.mjs --figures  only the side-by-side figures (no page, no loads);
//   EVOLVE_FIGURES and EVOLVE_FIGURES_WASM name another native binary or wasm build folder,
//   EVOLVE_FIGURES_RUNS the number of runs of each (default 3; a native run and a browser
//   run take turns, so both see the machine as it is)
//   --profile FILE  one more browser run of the logic frame alone under chromium's sampling
//   profiler: FILE is its .cpuprofile (DevTools opens it), and the functions taking the most
//   of the frames' samples are printed (the names come from evolve-figures' --profiling-funcs)
import { gzipSync } from "node:zlib";
import { execFileSync } from "node:child_process";
import { readFileSync, existsSync, mkdtempSync, copyFileSync, writeFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { startDevServer, launchBrowser, newPage, siteBuilt, siteDir, root } from "./harness.mjs";
import { gameQuery, run } from "./game.mjs";

const figuresOnly = process.argv.includes("--figures");
const profileAt = process.argv.indexOf("--profile");
const profileFile = profileAt > 0 ? process.argv[profileAt + 1] : null;
if (profileAt > 0 && !profileFile) {
  console.error("bench: --profile needs a file name");
  process.exit(2);
}
if (!figuresOnly && !siteBuilt()) {
  console.error(`bench: no browser build in ${siteDir}`);
  process.exit(1);
}
const loads = [];
const loaded = new Map();
if (!figuresOnly) {
  const server = await startDevServer();
  try {
    for (let i = 0; i < 5; i++) {
      const browser = await launchBrowser();
      const page = await newPage(browser);
      page.on("response", (r) => {
        const u = new URL(r.url());
        if (u.port === String(server.level) && u.pathname !== "/api") loaded.set(u.pathname, r.status());
      });
      const t0 = Date.now();
      await page.goto(server.url(gameQuery(server, { save: "bench" + i })));
      await page.waitForFunction(() => window.evolve && window.evolve.state === "running", null, { timeout: 30000 });
      const first = Date.now() - t0;
      let main;
      for (;;) {
        const s = await run(page, "frames 1");
        if (s.scene.name === "MainScene") { main = Date.now() - t0; break; }
        if (Date.now() - t0 > 30000) throw new Error("no main scene in 30 s");
      }
      loads.push({ first, main });
      await browser.close();
    }
  } finally {
    await server.stop();
}

let raw = 0, gz = 0;
const rows = [];
for (const [p, status] of [...loaded].sort()) {
  const file = path.join(siteDir, p === "/" ? "index.html" : p.slice(1));
  if (status !== 200 || !existsSync(file)) continue;
  const bytes = readFileSync(file);
  const z = gzipSync(bytes, { level: 9 }).length;
  raw += bytes.length;
  gz += z;
  rows.push(`  ${p.padEnd(16)} ${(bytes.length / 1e6).toFixed(3).padStart(7)} MB  gzip ${(z / 1e6).toFixed(3).padStart(7)} MB`);
}
const mean = (k) => Math.round(loads.reduce((a, l) => a + l[k], 0) / loads.length);
console.log("page weight (files the page loaded):");
console.log(rows.join("\n"));
console.log(`  total            ${(raw / 1e6).toFixed(3).padStart(7)} MB  gzip ${(gz / 1e6).toFixed(3).padStart(7)} MB`);
console.log(`page load to the first frame: mean ${mean("first")} ms over ${loads.length} cold loads (${loads.map((l) => l.first).join(", ")})`);
console.log(`page load to the first main-scene frame: mean ${mean("main")} ms (${loads.map((l) => l.main).join(", ")})`);
}

// The same figures program natively and in the page.
const figures = (text) => Object.fromEntries(text.split("\n").map((l) => l.split(" "))
  .filter((p) => p.length === 2 && /^[\d.]+$/.test(p[1])).map(([k, v]) => [k, Number(v)]));
const nativeBin = process.env.EVOLVE_FIGURES || path.join(root, "build/release/bench/evolve-figures");
const wasmDir = process.env.EVOLVE_FIGURES_WASM || path.join(root, "build/web/game");
if (!existsSync(nativeBin) || !existsSync(path.join(wasmDir, "evolve-figures.js"))) {
  console.log("figures: build/release/bench/evolve-figures and build/web/game/evolve-figures.js are needed");
} else {
  const runs = Math.max(1, Number(process.env.EVOLVE_FIGURES_RUNS) || 3);
  const native = [];
  const site = mkdtempSync(path.join(tmpdir(), "evolve-figures-"));
  for (const f of ["evolve-figures.js", "evolve-figures.wasm", "evolve-figures.data"])
    copyFileSync(path.join(wasmDir, f), path.join(site, f));
  // index.html runs both figures; logic.html the logic frame alone (for the profiler).
  for (const [name, args] of [["index.html", "[]"], ["logic.html", "['logic']"]]) {
    writeFileSync(path.join(site, name), "<!doctype html><canvas id=canvas></canvas><script>" +
      `var Module={arguments:${args},canvas:document.getElementById('canvas'),out:[],` +
      "print:(t)=>Module.out.push(t),printErr:(t)=>Module.out.push(t)};</script>" +
      "<script src=evolve-figures.js></script>");
  }
  const server2 = await startDevServer({ site });
  const browser = await launchBrowser();
  const web = [];
  try {
    for (let i = 0; i < runs; i++) {
      native.push(figures(execFileSync(nativeBin, { encoding: "utf8" })));
      const page = await newPage(browser);
      await page.goto(server2.url("/"));
      await page.waitForFunction(() => Module.out.includes("figures-done"), null, { timeout: 120000 });
      web.push(figures((await page.evaluate(() => Module.out.join("\n")))));
      await page.close();
    }
    if (profileFile) await profileLogic(browser, server2.url("/logic.html"), profileFile);
  } finally {
    await browser.close();
    await server2.stop();
    rmSync(site, { recursive: true, force: true });
  }
  const median = (list, k) => list.map((r) => r[k]).sort((a, b) => a - b)[Math.floor((list.length - 1) / 2)];
  const all = (list, k) => list.map((r) => r[k]).join(" ");
  const n = median(native, "logic-frame-60"), w = median(web, "logic-frame-60");
  console.log(`logic frame, 60 objects (median of ${runs} runs of 20000 frames): native ${n} us, wasm in chromium ${w} us (${(w / n).toFixed(2)}x)`);
  console.log(`  runs: native ${all(native, "logic-frame-60")}; wasm ${all(web, "logic-frame-60")}`);
  console.log(`software render 540x960, main scene with 60 objects: native ${median(native, "render-540x960")} ms, ` +
    `wasm in chromium ${median(web, "render-540x960")} ms`);
}

// One logic-only run under chromium's sampling profiler; prints each function's share of the
// samples taken inside Engine::RunFrame (its own time, and with what it calls). Creation
// hooks are left out: the first frame builds the scene and reads the level feed, in code the
// browser has not optimised yet, which says nothing of the frames measured.
async function profileLogic(browser, url, file) {
  const page = await newPage(browser);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.setSamplingInterval", { interval: 20 });
  await cdp.send("Profiler.start");
  await page.goto(url);
  await page.waitForFunction(() => Module.out.includes("figures-done"), null, { timeout: 120000 });
  const { profile } = await cdp.send("Profiler.stop");
  await page.close();
  writeFileSync(file, JSON.stringify(profile));
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
  const own = new Map(), within = new Map();
  let total = 0;
  for (const id of profile.samples) {
    const chain = [];
    for (let at = id; at !== undefined; at = parent.get(at)) chain.push(byId.get(at).callFrame.functionName);
    const frame = chain.findIndex((f) => f.startsWith("evolve::Engine::RunFrame("));
    if (frame < 0 || chain.some((f) => f.includes("::OnCreate("))) continue;
    total++;
    own.set(chain[0], (own.get(chain[0]) || 0) + 1);
    for (const f of new Set(chain.slice(0, frame))) within.set(f, (within.get(f) || 0) + 1);
  }
  const name = (f) => { const n = f.replace(/\(.*/, ""); return n.length > 90 ? n.slice(0, 87) + "..." : n; };
  const top = (m, n) => [...m].sort((a, b) => b[1] - a[1]).slice(0, n)
    .map(([f, c]) => `  ${(100 * c / total).toFixed(1).padStart(5)}%  ${name(f)}`).join("\n");
  console.log(`profile: ${file}, ${total} samples inside Engine::RunFrame; own time:`);
  console.log(top(own, 25));
  console.log("with what they call:");
  console.log(top(within, 20));
}
