// The game's page driven as the desktop's end-to-end tests drive the binary: the same script
// lines, run through window.evolve.run on the page, and the same JSON snapshot back.
import { readdirSync, existsSync } from "node:fs";
import { newPage } from "./harness.mjs";

// The page's query carries the game's options (?seed=7&level-server=...).
// `net` points the game at other ports than the page's own server ({ level, promo }).
export function gameQuery(server, { save, seed = 7, extra = {}, net = server } = {}) {
  const q = new URLSearchParams({
    seed: String(seed),
    "level-server": `127.0.0.1:${net.level}`,
    "promo-server": `127.0.0.1:${net.promo}`,
    "image-base": `http://127.0.0.1:${net.promo}/images/`,
    ...extra,
  });
  if (save) q.set("save", save);
  return "/?" + q.toString();
}

// Opens the page and waits until the game runs (or says why it does not).
export async function openGame(browser, server, options = {}) {
  const page = options.page || (await newPage(browser));
  await page.goto(server.url(gameQuery(server, options)));
  await ready(page);
  return page;
}

export async function ready(page) {
  await page.waitForFunction(() => window.evolve && window.evolve.state !== "loading", null,
    { timeout: 30000 });
  const state = await page.evaluate(() => window.evolve.state);
  if (state !== "running") {
    const why = await page.evaluate(() => window.evolve.error || window.evolve.state);
    throw new Error("the game did not start: " + why);
  }
}

// Runs script lines; the snapshot afterwards, parsed.
export async function run(page, lines) {
  return JSON.parse(await page.evaluate((l) => window.evolve.run(l), lines));
}

// Steps the game until `test(snapshot)` holds, or fails after `ms` of real time: the browser
// runs at the display's pace, so game time is not a clock the test can lean on.
export async function until(page, test, { ms = 20000, step = "frames 10", what = "the condition" } = {}) {
  const end = Date.now() + ms;
  let snap;
  do {
    snap = await run(page, step);
    if (test(snap)) return snap;
  } while (Date.now() < end);
  throw new Error(`${what} did not come within ${ms} ms; last scene ${snap?.scene?.name}`);
}

// What the game printed (the page keeps its last lines).
export const gameLog = (page) => page.evaluate(() => window.evolve.log.join("\n"));

export async function untilLogged(page, pattern, ms = 30000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const log = await gameLog(page);
    if (pattern.test(log)) return log;
    await run(page, "frames 10");
  }
  throw new Error(`the game never logged ${pattern}:\n${(await gameLog(page)).slice(-2000)}`);
}

export const object = (snap, name) => snap.objects.find((o) => o.name === name) || null;
export const text = (snap, name) => object(snap, name)?.text ?? "<absent>";
export const active = (snap, name) => !!object(snap, name)?.active;
export const withTag = (snap, tag) => snap.objects.filter((o) => o.tag === tag);
export const inPool = (snap, tag, pool) => withTag(snap, tag).filter((o) => o.parent === "Pool" + pool);
export const coins = (snap) => BigInt(snap.prefs.coins);

// Where a world position is on the page, in CSS pixels: the game's camera (half height 10,
// 540x960 screen) and the canvas as the page lays it out.
export async function onPage(page, snap, position) {
  const box = await page.locator("canvas").boundingBox();
  const c = snap.camera;
  const halfH = 10, halfW = halfH * 540 / 960;
  const [x, y] = position, [cx, cy] = c;  // [x, y, z] arrays
  const sx = ((x - cx) / halfW + 1) * 0.5 * 540;
  const sy = (1 - ((y - cy) / halfH + 1) * 0.5) * 960;
  return { x: box.x + sx * box.width / 540, y: box.y + sy * box.height / 960 };
}

export function files(dir) {
  return existsSync(dir) ? readdirSync(dir).filter((f) => f.endsWith(".txt")).sort() : [];
}

export async function eventually(test, ms = 15000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await test()) return true;
    await new Promise((r) => setTimeout(r, 100));
  }
  return false;
}
