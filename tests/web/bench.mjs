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
import { gzipSync } from "node:zlib";
import { execFileSync } from "node:child_process";
import { readFileSync, existsSync, mkdtempSync, copyFileSync, writeFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { startDevServer, launchBrowser, newPage, siteBuilt, siteDir, root } from "./harness.mjs";
import { gameQuery, run } from "./game.mjs";

const figuresOnly = process.argv.includes("--figures");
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
  writeFileSync(path.join(site, "index.html"), "<!doctype html><canvas id=canvas></canvas><script>" +
    "var Module={canvas:document.getElementById('canvas'),out:[],print:(t)=>Module.out.push(t)," +
    "printErr:(t)=>Module.out.push(t)};</script><script src=evolve-figures.js></script>");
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
