// What every browser test needs: the real devserver on ephemeral loopback ports, and Debian's
// chromium driven through playwright-core with a fresh profile.
//
// Settings (environment):
//   EVOLVE_CHROMIUM   the browser (default: chromium on PATH)
//   EVOLVE_DEVSERVER  the devserver binary (default: the newest of build/{test,dev,release})
//   EVOLVE_WEB_SITE   the browser build's site folder (default: build/web/site)
import { spawn } from "node:child_process";
import { accessSync, constants, mkdtempSync, rmSync, statSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const siteDir = process.env.EVOLVE_WEB_SITE || path.join(root, "build/web/site");

function onPath(name) {
  for (const dir of (process.env.PATH || "").split(":")) {
    const file = path.join(dir || ".", name);
    try {
      accessSync(file, constants.X_OK);
      return file;
    } catch {}
  }
  return null;
}

export function chromiumPath() {
  const found = process.env.EVOLVE_CHROMIUM || onPath("chromium") || onPath("chromium-browser");
  if (!found) throw new Error("no chromium on PATH (scripts/deps installs it; or set EVOLVE_CHROMIUM)");
  return found;
}

export function devserverPath() {
  if (process.env.EVOLVE_DEVSERVER) return process.env.EVOLVE_DEVSERVER;
  let best = null;
  for (const b of ["test", "dev", "release"]) {
    const file = path.join(root, "build", b, "tools/devserver/devserver");
    if (existsSync(file) && (!best || statSync(file).mtimeMs > statSync(best).mtimeMs)) best = file;
  }
  if (!best) throw new Error("no devserver built (build/test, build/dev or build/release)");
  return best;
}

// Whether the browser build's page is there to test.
export function siteBuilt() {
  return existsSync(path.join(siteDir, "index.html")) && existsSync(path.join(siteDir, "evolve.wasm"));
}

// The real devserver: --port 0 --promo-port 0, the ports read from what it prints. Extra
// arguments go to it (e.g. ["--misbehave", "ws-close"]).
export async function startDevServer({ site = siteDir, args = [] } = {}) {
  const work = mkdtempSync(path.join(tmpdir(), "evolve-webtest-"));
  const child = spawn(devserverPath(),
    ["--port", "0", "--promo-port", "0", "--site", site, "--crash-dir", path.join(work, "crashes"), ...args],
    { stdio: ["ignore", "pipe", "pipe"] });
  let out = "", log = "";
  child.stderr.on("data", (d) => { log += d; });
  const ports = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("devserver printed no ports in 10 s: " + log)), 10000);
    child.stdout.on("data", (d) => {
      out += d;
      const l = /level-port (\d+)/.exec(out), p = /promo-port (\d+)/.exec(out);
      if (l && p) { clearTimeout(timer); resolve({ level: Number(l[1]), promo: Number(p[1]) }); }
    });
    child.on("exit", (code) => { clearTimeout(timer); reject(new Error(`devserver exited (${code}): ${log}`)); });
  });
  return {
    ...ports,
    crashDir: path.join(work, "crashes"),
    url: (p = "/") => `http://127.0.0.1:${ports.level}${p}`,
    promoUrl: (p = "/") => `http://127.0.0.1:${ports.promo}${p}`,
    log: () => log,
    async stop() {
      if (child.exitCode === null) {
        const gone = new Promise((r) => child.once("exit", r));
        child.kill("SIGTERM");
        await gone;
      }
      rmSync(work, { recursive: true, force: true });
    },
  };
}

// The flags every run uses: new headless mode, no GPU, and nothing that phones home.
export const chromiumFlags = ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync"];

// A browser with a fresh profile (its own user-data-dir, removed on close). Every console line
// and page error is kept in context.lines, so a failing test can show them.
export async function launchBrowser({ width = 540, height = 960, touch = false } = {}) {
  const profile = mkdtempSync(path.join(tmpdir(), "evolve-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(),
    headless: false,  // the flag below picks the new headless mode
    args: chromiumFlags,
    viewport: { width, height },
    hasTouch: touch,
    isMobile: false,
  });
  context.lines = [];
  const watch = (page) => {
    page.on("console", (m) => context.lines.push(`${m.type()}: ${m.text()}`));
    page.on("pageerror", (e) => context.lines.push(`pageerror: ${e.message}`));
  };
  context.pages().forEach(watch);
  context.on("page", watch);
  const close = context.close.bind(context);
  context.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return context;
}

export async function newPage(context) {
  const existing = context.pages();
  return existing.length && existing[0].url() === "about:blank" ? existing[0] : context.newPage();
}
