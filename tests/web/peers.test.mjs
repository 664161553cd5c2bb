// The browser build against hostile peers on real loopback sockets, checked against what the
// desktop does in the same case (tests/puzzle/LevelFeedDevServerTest.cpp, tests/platform/
// WebSocketTest.cpp, tests/e2e/PromotionTest.cpp): each failure is one clear line, the stored
// levels stay as they were, nothing wrong is shown, and the game goes on.
import { test, before, after, describe } from "node:test";
import assert from "node:assert/strict";
import { startDevServer, launchBrowser, siteBuilt, siteDir } from "./harness.mjs";
import { gameQuery, ready, run, until, gameLog, object, active } from "./game.mjs";
import { startLevelServer, startPromoServer, frame, sendClose } from "./hostile.mjs";

const skip = siteBuilt() ? false : `no browser build in ${siteDir} (scripts/web-build makes it)`;

// A fast game clock: the loading screen's three seconds pass in a few real frames, while the
// network keeps real time.
const fast = { "frame-time": "0.1" };
const inMain = (s) => s.scene.name === "MainScene";
const levelKeys = (snap) =>
  Object.fromEntries(Object.entries(snap.prefs).filter(([k]) => k === "levelcount" || /^level\d/.test(k)));
const lines = async (page, pattern) => (await gameLog(page)).split("\n").filter((l) => pattern.test(l));

// Frames until the game has logged a line matching `pattern`; the snapshot then.
async function untilLine(page, pattern, ms = 15000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const snap = await run(page, "frames 5");
    if ((await lines(page, pattern)).length) return snap;
  }
  throw new Error(`the game never logged ${pattern}:\n${(await gameLog(page)).slice(-2000)}`);
}

// The cases of a table side by side, each with its own page and server; every failure is told.
async function each(cases, one) {
  const results = await Promise.allSettled(cases.map(one));
  const failed = results.filter((r) => r.status === "rejected").map((r) => r.reason);
  if (failed.length) throw new Error(failed.map((e) => e.message).join("\n\n"));
}

describe("the browser build against hostile peers", { skip }, () => {
  let site, browser;
  before(async () => {
    site = await startDevServer();  // serves the page only
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await site?.stop();
  });

  async function open(save, extra) {
    const page = await browser.newPage();
    await page.goto(site.url(gameQuery(site, { save, extra: { ...fast, ...extra } })));
    await ready(page);
    return page;
  }
  const shown = (e) => { e.message += "\n--- page:\n" + browser.lines.slice(-20).join("\n"); return e; };

  // The desktop's texts for the same servers; a short download time-out through the option both
  // hosts take, so a silent server ends in half a second instead of thirty.
  const feed = JSON.stringify([
    { id: "New A", level: 1, puzzle: { indices: [{ row: 0, column: 0 }] }, pieces: [{ indices: [{ row: 0, column: 0 }] }] },
  ]);
  const spaced = (bytes) => feed + " ".repeat(bytes - feed.length);  // JSON allows the spaces
  const levelCases = [
    // For comparison: a good feed of exactly the cap is stored.
    { mode: "feed", feed: spaced(1 << 20), line: null },
    { mode: "feed", feed: spaced((1 << 20) + 1), line: /^ERROR: body larger than 1048576 bytes$/ },
    { mode: "silent", line: /^ERROR: timed out after 0\.5 s$/, late: true },
    { mode: "stalled-body", line: /^ERROR: timed out after 0\.5 s$/, late: true },
    { mode: "huge-length", line: /^ERROR: body larger than 1048576 bytes$/ },
    { mode: "huge-chunked", line: /^ERROR: body larger than 1048576 bytes$/ },
    // The browser refuses the hop itself and says only that the fetch failed (the desktop:
    // "redirect refused: only http and https addresses are followed").
    { mode: "redirect-file", line: /^ERROR: cannot fetch: Failed to fetch$/ },
  ];

  test("a level server that stalls, overflows or redirects away: one line, the stored levels kept", async () => {
    await each(levelCases, async (c) => {
      const server = await startLevelServer(c.mode, { feed: c.feed ?? feed });
      const page = await open("level-" + c.mode + (c.feed?.length ?? ""), { "level-server": server.host, "promo-server": "", "download-timeout": "0.5" });
      try {
        const first = await until(page, inMain, { what: "the main scene" });
        if (!c.line) {
          await until(page, (s) => s.prefs.level0id === "New A" && s.prefs.levelcount === 1,
            { what: "the served feed to be stored" });
          assert.deepEqual(await lines(page, /ERROR/), []);
          return;
        }
        const stored = levelKeys(first);
        assert.ok(stored.levelcount > 1, "the built-in levels are stored first");
        const at = await untilLine(page, /^ERROR: /);
        const waited = Date.now() - server.requestedAt();
        const errors = await lines(page, /ERROR/);
        assert.equal(errors.length, 1, errors.join("\n"));
        assert.match(errors[0], c.line);
        if (c.late) assert.ok(waited >= 400 && waited < 8000, `the line came after ${waited} ms`);
        assert.equal(server.requests(), 1);
        // The game goes on, and what was stored is untouched.
        const later = await run(page, "frames 20");
        assert.ok(later.frame >= at.frame + 20);
        assert.ok(inMain(later));
        assert.deepEqual(levelKeys(later), stored);
        assert.equal((await lines(page, /ERROR/)).length, 1);
      } catch (e) {
        throw shown(Object.assign(e, { message: `[${c.mode} ${c.feed?.length ?? ""}] ${e.message}` }));
      } finally {
        await page.close();
        await server.stop();
      }
    });
  });

  // What a promotion server may do after the handshake, and the game's lines for it (the
  // desktop's SocketHandler and CrashReporter texts over the desktop's client texts). Both
  // open a connection, and each connection says its error once.
  const promotion = "1@Hexa Garden@hexa-garden.png@http://127.0.0.1:1/more-games";
  const cap = 64 * 1024;
  const padded = (bytes) => promotion + "?" + "x".repeat(bytes - promotion.length - 1);
  const wsCases = [
    // For comparison: a promotion of exactly the cap shows, and its connection closes politely.
    { name: "a promotion at the cap", act: (s) => s.write(frame(0x1, padded(cap))), panel: true, error: null,
      closes: 1, close: /^closed with:1000$/ },
    { name: "a message one byte over the cap", act: (s) => s.write(frame(0x1, padded(cap + 1))),
      error: /^\*Error:message over 65536 bytes$/ },
    // The cap counts bytes, not characters.
    { name: "a message over the cap in bytes only", act: (s) => s.write(frame(0x1, "1@" + "\u00e9".repeat(cap / 2))),
      error: /^\*Error:message over 65536 bytes$/ },
    { name: "a binary message", act: (s) => s.write(frame(0x2, promotion)),
      error: /^\*Error:binary message refused$/ },
    { name: "a close with an odd code and an escape in its reason", act: (s) => sendClose(s, 4321, "bye\x1b[2J"),
      error: null, close: /^closed with:4321 bye\?\[2J$/ },
    { name: "a connection dropped without a close frame", act: (s) => setTimeout(() => s.destroy(), 50),
      error: /^\*Error:connection to ws:\/\/127\.0\.0\.1:\d+\/api\/stream lost/ },
  ];

  test("a promotion server that oversends, sends binary or closes oddly: one line, the game goes on", async () => {
    await each(wsCases, async (c) => {
      const server = await startPromoServer(c.act);
      const page = await open("ws-" + c.name.replace(/\W+/g, "-"), { "promo-server": server.host, "level-server": "",
        "image-base": "" });
      try {
        await run(page, "pref-int timeSpentInGame 301");
        await until(page, inMain, { what: "the main scene" });
        await until(page, () => server.connections() === 2, { what: "both connections" });
        const closes = c.closes ?? 2;
        const end = Date.now() + 15000;
        while ((await lines(page, /^closed with:/)).length < closes && Date.now() < end) await run(page, "frames 5");
        const later = await run(page, "frames 30");
        const errors = await lines(page, /^\*Error:/);
        assert.equal(errors.length, c.error ? 2 : 0, errors.join("\n"));
        errors.forEach((e) => assert.match(e, c.error));
        const said = await lines(page, /^closed with:/);
        assert.equal(said.length, closes, said.join("\n"));
        if (c.close) said.forEach((l) => assert.match(l, c.close));
        assert.equal(server.connections(), 2, "no second try in this run");
        assert.ok(inMain(later));
        assert.equal(active(later, "AdContainer"), !!c.panel, "the promotion panel");
        if (c.panel) assert.equal(object(later, "AdGameName")?.text, "Hexa Garden");
      } catch (e) {
        throw shown(Object.assign(e, { message: `[${c.name}] ${e.message}` }));
      } finally {
        await page.close();
        await server.stop();
      }
    });
  });

  // A promotion whose picture and link are not http or https: the desktop's refusals, and no
  // tab opens; an http link, for comparison, opens one.
  test("a picture or a link that is not http or https is refused with one line; an http link opens", async () => {
    const cases = [
      { link: "file:///etc/passwd", base: "file:///etc/", opens: false,
        lines: [/^warning: SocketHandler: picture address 'file:\/\/\/etc\/hexa-garden\.png' is not http or https; no picture$/,
                /url opener: refused 'file:\/\/\/etc\/passwd'/] },
      { link: "javascript:alert(1)", base: "ftp://127.0.0.1/images/", opens: false,
        lines: [/picture address 'ftp:\/\/127\.0\.0\.1\/images\/hexa-garden\.png' is not http or https/,
                /url opener: refused 'javascript:alert\(1\)'/] },
      { link: site.url("/more-games"), base: "", opens: true, lines: [] },
    ];
    for (const c of cases) {
      const server = await startPromoServer((s) => s.write(frame(0x1, `7@Hexa Garden@hexa-garden.png@${c.link}`)));
      const page = await open("link-" + c.opens + c.base.length, { "promo-server": server.host, "level-server": "",
        "image-base": c.base });
      const opened = [];
      const onPage = (p) => opened.push(p);
      browser.on("page", onPage);
      try {
        await run(page, "pref-int timeSpentInGame 301");
        await until(page, (s) => inMain(s) && active(s, "AdContainer"), { what: "the promotion panel" });
        await run(page, "click YesButton\nframes 5");
        await new Promise((r) => setTimeout(r, 300));  // a tab would open by now
        const log = await gameLog(page);
        const said = log.split("\n").filter((l) => /refused|not http or https|picture download/.test(l));
        assert.equal(said.length, c.lines.length, said.join("\n"));
        c.lines.forEach((p, i) => assert.match(said[i], p));
        assert.equal(opened.length, c.opens ? 1 : 0, opened.map((p) => p.url()).join(" "));
        if (c.opens) {
          await opened[0].waitForURL(c.link, { waitUntil: "commit" });
          // The game's tab would be hidden behind it, and a hidden tab gets no frames.
          await opened.pop().close();
          await page.bringToFront();
        }
        assert.ok(inMain(await run(page, "frames 10")));
      } catch (e) {
        throw shown(Object.assign(e, { message: `[${c.link}] ${e.message}` }));
      } finally {
        browser.off("page", onPage);
        for (const p of opened) await p.close();
        await page.close();
        await server.stop();
      }
    }
  });
});
