// Same frame, same pixels: one seed, one script and one frame time, run by the desktop's
// headless binary and by the page; the offscreen screenshots of the main scene, the shop and the
// puzzle are compared byte for byte. Every differing pixel is written to
// build/web/pixels/NAME.diff.txt (x,y and both colours) for the note.
import { test, before, after, describe } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, writeFileSync, rmSync, existsSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { startDevServer, launchBrowser, newPage, siteBuilt, siteDir, root } from "./harness.mjs";
import { gameQuery, ready } from "./game.mjs";
import { decodePng, comparePixels } from "./png.mjs";

function gamePath() {
  if (process.env.EVOLVE_BINARY) return process.env.EVOLVE_BINARY;
  let best = null;
  for (const b of ["test", "dev", "release"]) {
    const file = path.join(root, "build", b, "evolve");
    if (existsSync(file) && (!best || statSync(file).mtimeMs > statSync(best).mtimeMs)) best = file;
  }
  return best;
}

const game = gamePath();
const skip = !siteBuilt() ? `no browser build in ${siteDir}` : !game ? "no desktop binary built" : false;
const frameTime = String(1 / 60);
const reports = path.join(root, "build/web/pixels");

// One script each; SHOT is where the pictures go (a folder on the desktop, /tmp in the page).
const scripts = {
  main: { names: ["main"], text: "wait 3.5\nscreenshot SHOT/main.png\n" },
  shop: {
    names: ["shop"],
    text: "pref-int maxLevel 9\npref-int diamonds 14\npref-string coins 260000\n" +
      "pref-int objectCount3 2\npref-int objectCount5 1\nwait 3.5\nclick ShopButton\nframes 10\n" +
      "screenshot SHOT/shop.png\n",
  },
  // The feed comes over the network on the wall clock: the first run stores it, the picture
  // is taken in the second, once the feed is in the save.
  puzzle: { names: ["puzzle"], text: "wait 3.5\npref-int currentLevel 1\nclick PlayButton\nwait 0.6\nscreenshot SHOT/puzzle.png\n" },
};
const warm = "wait 3.5\nwait 3\n";

describe("same frame, same pixels", { skip }, () => {
  let server, browser;
  before(async () => {
    server = await startDevServer();
    browser = await launchBrowser();
    mkdirSync(reports, { recursive: true });
  });
  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  const options = (s) => ["--level-server", `127.0.0.1:${s.level}`, "--promo-server", `127.0.0.1:${s.promo}`,
    "--image-base", `http://127.0.0.1:${s.promo}/images/`];

  function desktop(name, script, dir) {
    const file = path.join(dir, "script.txt");
    for (const text of name === "puzzle" ? [warm, script] : [script]) {
      writeFileSync(file, text.replaceAll("SHOT", dir));
      execFileSync(game, ["--headless", "--seed", "7", "--frame-time", frameTime, "--data-dir", dir,
        "--script", file, ...options(server)], { stdio: "ignore", env: { ...process.env, SDL_AUDIODRIVER: "dummy" } });
    }
  }

  async function web(name, script) {
    const page = await newPage(browser);
    try {
      const serve = (text) => page.route("**/pixels-script.txt", (r) => r.fulfill({ body: text, contentType: "text/plain" }));
      const steps = name === "puzzle" ? [warm, script] : [script];
      for (const text of steps) {
        await page.unroute("**/pixels-script.txt");
        await serve(text.replaceAll("SHOT", "/tmp"));
        await page.goto(server.url(gameQuery(server, {
          save: "pixels-" + name, extra: { "frame-time": frameTime, script: "/pixels-script.txt" } })));
        await ready(page);
        // The script's last line writes the picture (or, the first time, the feed's wait ends).
        const done = text.includes("screenshot") ? `/tmp/${name}.png` : null;
        if (done) {
          await page.waitForFunction((f) => window.evolve.state !== "running" || FS.analyzePath(f).exists,
            done, { timeout: 60000 });
        } else {
          await page.waitForTimeout(7000);
        }
      }
      return Buffer.from(await page.evaluate((f) => window.evolve.file(f), `/tmp/${name}.png`), "base64");
    } finally {
      await page.close();
    }
  }

  // Byte for byte: the page's SDL rounds its blending and scaling as the x86-64 desktop's SIMD
  // paths do (scripts/web-patches/libsdl2.patch).
  for (const [name, { text }] of Object.entries(scripts)) {
    test(`the ${name} scene`, async () => {
      const dir = mkdtempSync(path.join(tmpdir(), "evolve-pixels-"));
      try {
        desktop(name, text, dir);
        const mine = readFileSync(path.join(dir, `${name}.png`));
        const theirs = await web(name, text);
        writeFileSync(path.join(reports, `${name}-desktop.png`), mine);
        writeFileSync(path.join(reports, `${name}-web.png`), theirs);
        const diff = comparePixels(decodePng(mine), decodePng(theirs));
        writeFileSync(path.join(reports, `${name}.diff.txt`), diff.lines.join("\n") + "\n");
        assert.equal(diff.count, 0, `${diff.count} pixels differ within ${JSON.stringify(diff.box)} ` +
          `(build/web/pixels/${name}.diff.txt)`);
      } finally {
        rmSync(dir, { recursive: true, force: true });
      }
    });
  }
});
