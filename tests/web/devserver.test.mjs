// The devserver as a real browser sees it: a page of its site compiles wasm by streaming (only
// with application/wasm), reads a picture from the promotion side (another origin), and gets
// the promotion over WebSocket, whether it was opened as 127.0.0.1 or as localhost. (A page of
// a foreign site is refused the channel: tests/tools/DevServerSiteTest.cpp, with its Origin
// spelled out, which a loopback browser test cannot fake.)
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, writeFileSync, rmSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { startDevServer, launchBrowser, newPage, root } from "./harness.mjs";

let site, server, browser;

before(async () => {
  site = mkdtempSync(path.join(tmpdir(), "evolve-site-"));
  writeFileSync(path.join(site, "index.html"), "<!doctype html><title>probe</title><p>probe</p>");
  // The smallest module that exports something: (func (export "seven") (result i32) i32.const 7)
  writeFileSync(path.join(site, "probe.wasm"), Buffer.from([
    0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, 0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7f,
    0x03, 0x02, 0x01, 0x00, 0x07, 0x09, 0x01, 0x05, 0x73, 0x65, 0x76, 0x65, 0x6e, 0x00, 0x00,
    0x0a, 0x06, 0x01, 0x04, 0x00, 0x41, 0x07, 0x0b]));
  server = await startDevServer({ site });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  if (site) rmSync(site, { recursive: true, force: true });
});

test("a page of the site streams wasm, reads pictures across origins and gets the promotion", async () => {
  const page = await newPage(browser);
  const response = await page.goto(server.url("/"));
  assert.equal(response.status(), 200);
  assert.equal(await page.textContent("p"), "probe");
  const seen = await page.evaluate(async ({ promo }) => {
    const { instance } = await WebAssembly.instantiateStreaming(fetch("probe.wasm"));
    const picture = await fetch(`http://127.0.0.1:${promo}/images/hexa-garden.png`);
    const bytes = new Uint8Array(await picture.arrayBuffer());
    const message = await new Promise((resolve, reject) => {
      const ws = new WebSocket(`ws://127.0.0.1:${promo}/api/stream`);
      ws.onmessage = (e) => { resolve(e.data); ws.close(); };
      ws.onerror = () => reject(new Error("the promotion channel failed"));
    });
    return { seven: instance.exports.seven(), status: picture.status, size: bytes.length,
             png: Array.from(bytes.slice(1, 4)), message };
  }, { promo: server.promo });
  assert.equal(seen.seven, 7);
  assert.equal(seen.status, 200);
  const shipped = readFileSync(path.join(root, "data/images/hexa-garden.png"));
  assert.equal(seen.size, shipped.length);
  assert.equal(String.fromCharCode(...seen.png), "PNG");
  assert.equal(seen.message, readFileSync(path.join(root, "data/promotion.txt"), "utf8").replace(/[\r\n]+$/, ""));
});

test("a page from localhost is the same game; the feed is readable from the page", async () => {
  const page = await newPage(browser);
  await page.goto(`http://localhost:${server.level}/`);
  const got = await page.evaluate(async ({ promo }) => {
    const feed = await fetch("/api");
    const ok = await new Promise((resolve) => {
      const ws = new WebSocket(`ws://127.0.0.1:${promo}/api/stream`);
      ws.onmessage = () => { resolve(true); ws.close(); };
      ws.onerror = () => resolve(false);
    });
    return { feed: feed.status, type: feed.headers.get("content-type"), ok };
  }, { promo: server.promo });
  assert.deepEqual(got, { feed: 200, type: "application/json", ok: true });
});
