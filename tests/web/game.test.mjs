// The browser build of the game in Debian's chromium, against the real devserver on ephemeral
// ports: the board by touch and by script, the shop, a reload that keeps everything, the
// puzzle's levels over the network, the promotion over WebSocket, crash reports, and what a
// broken server or a refused store does. The same script lines as the desktop's tests.
import { test, before, after, describe } from "node:test";
import assert from "node:assert/strict";
import { startDevServer, launchBrowser, siteBuilt, siteDir } from "./harness.mjs";
import {
  openGame, ready, run, until, untilLogged, gameLog, object, text, active, withTag, inPool,
  coins, onPage, files, eventually,
} from "./game.mjs";

const skip = siteBuilt() ? false : `no browser build in ${siteDir} (scripts/web-build makes it)`;

// The loading screen hands over to the main scene three seconds after its first frame.
const inMain = (s) => s.scene.name === "MainScene";
// The main scene once its first frame has run: the snapshot that first shows the scene can
// come before that frame's creation hooks (which place the first bubble).
async function mainStarted(page, what = "the main scene") {
  await until(page, inMain, { what });
  return run(page, "frames 1");
}

describe("the game in the browser", { skip }, () => {
  let server, browser;
  before(async () => {
    server = await startDevServer();
    browser = await launchBrowser({ touch: true });
  });
  after(async () => {
    await browser?.close();
    await server?.stop();
  });
  const fail = (e, page) => { e.message += "\n--- page:\n" + browser.lines.slice(-30).join("\n"); throw e; };

  test("the loading screen reaches the main scene, and a touch breaks the first bubble", async () => {
    const page = await openGame(browser, server, { save: "touch" });
    try {
      const first = await run(page, "frames 1");
      assert.equal(first.scene.buildIndex, 0, "the loading screen comes first");
      const main = await mainStarted(page);
      const bubbles = withTag(main, "Bubble");
      assert.equal(bubbles.length, 1, "a fresh board starts with one bubble");
      assert.equal(main.prefs.maxLevel, -1);
      // A real touch on the canvas where the bubble is, not a script line.
      const at = await onPage(page, main, bubbles[0].position);
      await page.touchscreen.tap(at.x, at.y);
      const after = await until(page, (s) => withTag(s, "Bubble").length === 0, { what: "the bubble to break" });
      assert.equal(inPool(after, "1", 1).length, 1);
      assert.equal(after.prefs.maxLevel, 1);
      assert.equal(after.prefs.diamonds, 1);
      assert.ok(active(after, "UnlockedMenu"));
      assert.equal(text(after, "UnlockedDescription"), "look i just invented something");
    } catch (e) { fail(e); } finally { await page.close(); }
  });

  test("a drag merges two vehicles into the next level", async () => {
    const page = await openGame(browser, server, { save: "merge" });
    try {
      await run(page, "pref-int objectCount1 2");
      await until(page, inMain, { what: "the main scene" });
      const s = await run(page, "drag-tag 1 0 1\nframes 2");
      assert.equal(withTag(s, "1").length, 0);
      assert.equal(inPool(s, "2", 1).length, 1);
    } catch (e) { fail(e); } finally { await page.close(); }
  });

  test("a purchase, and a reload brings coins, board and counters back", async () => {
    const page = await openGame(browser, server, { save: "shop" });
    try {
      await run(page, "pref-int maxLevel 30\npref-string coins 200000000000\npref-int diamonds 10");
      await until(page, inMain, { what: "the main scene" });
      await run(page, "click MapButton5\nwait 6\nclick ShopButton\nframes 1");
      const before = await run(page, "frames 1");
      const bought = await run(page, "click Lvl28CoinBtn\nframes 1");
      assert.equal(bought.prefs.purchased28, 1);
      assert.equal(withTag(bought, "28").length, 1);
      assert.ok(coins(bought) < coins(before));
      // Leaving the tab saves; the page writes the save folder through to IndexedDB.
      const saved = await run(page, "pause\nframes 2\nresume\nframes 2");
      await page.waitForTimeout(500);
      await page.reload();
      await ready(page);
      const back = await until(page, inMain, { what: "the main scene after the reload" });
      assert.equal(back.prefs.purchased28, 1);
      assert.equal(back.prefs.maxLevel, 30);
      assert.equal(back.prefs.diamonds, saved.prefs.diamonds);
      assert.ok(coins(back) >= coins(saved), `${back.prefs.coins} < ${saved.prefs.coins}`);
      assert.equal(back.prefs.objectCount28, saved.prefs.objectCount28);
    } catch (e) { fail(e); } finally { await page.close(); }
  });

  test("the puzzle fetches its levels and the built-in player solves one", async () => {
    const page = await openGame(browser, server, { save: "puzzle", extra: { autoplay: "1" } });
    try {
      await until(page, inMain, { what: "the main scene" });
      // The built-in player breaks the first bubble at once, and the unlock popup it brings
      // can cover the button just as the click comes; the player closes it, so click again.
      let snap = await run(page, "frames 1");
      for (let tries = 0; inMain(snap) && tries < 20; ++tries) {
        if (active(snap, "PlayButton")) await run(page, "click PlayButton");
        snap = await run(page, "frames 20");
      }
      assert.equal(snap.scene.name, "PuzzleScene", "the puzzle button leads to the puzzle");
      await untilLogged(page, /autoplay: puzzle 1 solved in /, 60000);
      assert.match(server.log(), /level side GET \/api/);
      assert.doesNotMatch(await gameLog(page), /cannot be solved/);
    } catch (e) { fail(e); } finally { await page.close(); }
  });

  test("the promotion arrives over WebSocket with its picture", async () => {
    const page = await openGame(browser, server, { save: "promo" });
    try {
      await run(page, "pref-int timeSpentInGame 301");
      const s = await until(page, (x) => active(x, "AdContainer") && !!object(x, "AdPicture")?.sprite,
        { what: "the promotion panel with its picture", ms: 30000 });
      assert.equal(text(s, "AdGameName"), "Hexa Garden");
      assert.match(server.log(), /promotion client connected/);
      assert.match(server.log(), /promotion side GET \/images\//);
    } catch (e) { fail(e); } finally { await page.close(); }
  });

  test("a crash is reported on the next load, and not twice", async () => {
    const page = await openGame(browser, server, { save: "crash" });
    try {
      await until(page, inMain, { what: "the main scene" });
      await run(page, "crash").catch(() => {});
      await page.waitForFunction(() => window.evolve.state === "crashed", null, { timeout: 10000 });
      assert.deepEqual(files(server.crashDir), [], "nothing is sent before the next start");
      await page.reload();
      await ready(page);
      await until(page, inMain, { what: "the main scene" });
      assert.ok(await eventually(() => files(server.crashDir).length === 1), "the report never came");
      await page.reload();
      await ready(page);
      await until(page, inMain, { what: "the main scene" });
      await run(page, "frames 120");
      assert.equal(files(server.crashDir).length, 1, "sent twice");
    } catch (e) { fail(e); } finally { await page.close(); }
  });
});

describe("the game in the browser when things go wrong", { skip }, () => {
  let browser;
  before(async () => { browser = await launchBrowser(); });
  after(async () => { await browser?.close(); });

  test("a closed level server and a refused promotion channel give clear lines, and nothing is lost", async () => {
    const site = await startDevServer();  // serves the page only
    const gone = await startDevServer();
    const closedLevel = gone.level;
    await gone.stop();
    const refusing = await startDevServer({ args: ["--misbehave", "ws-close"] });
    const page = await openGame(browser, site, { save: "offline", net: { level: closedLevel, promo: refusing.promo } });
    try {
      await run(page, "pref-string coins 12345\npref-int objectCount3 2");
      await until(page, inMain, { what: "the main scene" });
      const s = await until(page, () => true, { step: "frames 30" });
      const log = await untilLogged(page, /closed with:/);
      const fetchLines = log.split("\n").filter((l) => /cannot fetch/.test(l));
      assert.equal(fetchLines.length, 1, "one line for the missing feed:\n" + log);
      assert.match(refusing.log(), /promotion client connected/);
      // Nothing lost: the board and the purse are as they were, and the game goes on.
      const later = await run(page, "frames 30");
      assert.equal(inPool(later, "3", 1).length, 2);
      assert.ok(coins(later) >= 12345n);
      assert.equal(withTag(later, "Bubble").length, withTag(s, "Bubble").length);
    } finally {
      await page.close();
      await site.stop();
      await refusing.stop();
    }
  });

  // (Before the refused store below: that one's refusal stays with the browser context.)
  test("a full IndexedDB gives one clear line, the game plays on, and the save goes through once there is room", async () => {
    const server = await startDevServer();
    const page = await browser.newPage();
    // The disk fills and empties at the test's word: every write into IndexedDB is refused
    // meanwhile, as a store over its quota refuses it.
    await page.addInitScript(() => {
      window.evolveTestDiskFull = false;
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (...args) {
        if (window.evolveTestDiskFull) throw new DOMException("the test's disk is full", "QuotaExceededError");
        return put.apply(this, args);
      };
    });
    const saveNow = "pause\nframes 2\nresume\nframes 2";  // leaving the tab saves
    const lines = (re) => browser.lines.filter((l) => re.test(l));
    const full = /could not be written to the browser's storage/;
    const room = /the browser's storage takes the save again/;
    try {
      browser.lines.length = 0;
      await openGame(browser, server, { save: "diskfull", page });
      await run(page, "pref-string coins 12345\npref-int objectCount3 2");  // vehicles that earn
      await mainStarted(page);
      await page.evaluate(() => { window.evolveTestDiskFull = true; });
      const before = await run(page, "pref-int diamonds 77\n" + saveNow);
      await page.waitForTimeout(300);
      await run(page, "pref-int diamonds 78\n" + saveNow);
      await page.waitForTimeout(300);
      assert.equal(lines(full).length, 1, "one line for any number of refused saves:\n" + browser.lines.join("\n"));
      // The game goes on: its frames run and the purse still fills.
      const later = await run(page, "wait 4");
      assert.ok(coins(later) > coins(before), `${later.prefs.coins} <= ${before.prefs.coins}`);
      assert.equal(later.prefs.diamonds, 78);
      // Room again: the next save writes everything kept meanwhile, and says so once.
      await page.evaluate(() => { window.evolveTestDiskFull = false; });
      await run(page, "pref-int diamonds 79\n" + saveNow);
      await page.waitForTimeout(500);
      assert.equal(lines(room).length, 1, browser.lines.join("\n"));
      await page.reload();
      await ready(page);
      const back = await until(page, inMain, { what: "the main scene after the reload" });
      assert.equal(back.prefs.diamonds, 79, "what was played while the disk was full is kept");
      assert.ok(coins(back) >= coins(later), `${back.prefs.coins} < ${later.prefs.coins}`);
      assert.equal(inPool(back, "3", 1).length, 2);
      assert.equal(lines(full).length, 1);
    } finally {
      await page.close();
      await server.stop();
    }
  });

  test("a refused IndexedDB gives one clear line, and the game still plays", async () => {
    const server = await startDevServer();
    const context = browser;
    await context.addInitScript(() => {
      const refuse = () => { throw new DOMException("refused by the test", "SecurityError"); };
      Object.defineProperty(window, "indexedDB", { get: refuse });
    });
    const page = await context.newPage();
    try {
      await openGame(browser, server, { save: "noidb", page });
      const s = await mainStarted(page);
      assert.equal(withTag(s, "Bubble").length, 1);
      const lines = browser.lines.filter((l) => /storage refused the save/.test(l));
      assert.equal(lines.length, 1, browser.lines.join("\n"));
    } finally {
      await page.close();
      await server.stop();
    }
  });
});
