// Speed figures of the browser build, in Debian's chromium over loopback (not a test: it
// prints them). Run after the site is built:
//   node tests/web/bench.mjs            (EVOLVE_WEB_SITE, EVOLVE_DEVSERVER as for the tests)
// - page weight: every file the page loaded, raw and gzip -9 (what a compressing host sends)
// - page load to the game's first frame, and to the first main-scene frame (the loading
//   screen hands over after its 3 s), mean of 5 cold loads in fresh profiles
import { gzipSync } from "node:zlib";
import { readFileSync, existsSync } from "node:fs";
import path from "node:path";
import { startDevServer, launchBrowser, newPage, siteBuilt, siteDir } from "./harness.mjs";
import { gameQuery, run } from "./game.mjs";

if (!siteBuilt()) {
  console.error(`bench: no browser build in ${siteDir}`);
  process.exit(1);
}
const server = await startDevServer();
const loads = [];
const loaded = new Map();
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
