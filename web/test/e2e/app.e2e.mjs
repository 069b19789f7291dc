// The program starts, shows its embedded interface and answers commands; the
// web platform features the interface relies on work on its origin and
// survive a restart.
import { test } from "node:test";
import assert from "node:assert/strict";
import { APP_URL, inPage, startApp, stopApp } from "./harness.mjs";

test("window, origin, commands and platform features", async () => {
  const driver = await startApp();
  try {
    const page = await driver.executeScript(
      "return {origin: location.origin, href: location.href, w: innerWidth, h: innerHeight, secure: isSecureContext}",
    );
    assert.equal(page.origin, "plumvale://localhost");
    assert.equal(page.href, APP_URL);
    assert.equal(page.secure, true);
    assert.deepEqual([page.w, page.h], [1200, 800]);

    const info = await inPage(driver, () => window.__PLUMVALE__.invoke("app_info"));
    assert.equal(info.ok, true, info.error);
    assert.equal(info.value.version, "1.0.15");
    assert.match(info.value.dbPath, /com\.plumvale\.plumvale\/plumvale\.db$/);

    const refusal = await inPage(driver, () =>
      window.__PLUMVALE__.invoke("APP_INFO").then(
        () => "resolved",
        (e) => typeof e + ":" + e,
      ),
    );
    assert.equal(refusal.value, "string:command APP_INFO not found");

    const bad = await inPage(driver, () =>
      window.__PLUMVALE__.invoke("cancel_stream", { streamId: 5 }).catch((e) => e),
    );
    assert.match(bad.value, /`streamId`.*`cancel_stream`/);

    const features = await inPage(driver, async () => {
      const out = {};
      const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode("abc"));
      out.sha = Array.from(new Uint8Array(digest).slice(0, 4));
      out.uuid = typeof crypto.randomUUID();
      const gz = new Blob(["hello ".repeat(100)]).stream().pipeThrough(new CompressionStream("gzip"));
      const back = await new Response(gz.pipeThrough(new DecompressionStream("gzip"))).text();
      out.gzip = back.length;
      localStorage.setItem("e2e-key", "kept");
      out.local = localStorage.getItem("e2e-key");
      const src = "self.onmessage = (e) => self.postMessage(e.data * 2);";
      const worker = new Worker(URL.createObjectURL(new Blob([src], { type: "text/javascript" })), { type: "module" });
      out.worker = await new Promise((resolve, reject) => {
        worker.onmessage = (e) => resolve(e.data);
        worker.onerror = (e) => reject(new Error(e.message));
        worker.postMessage(21);
      });
      worker.terminate();
      out.idb = await new Promise((resolve, reject) => {
        const open = indexedDB.open("e2e-db", 1);
        open.onupgradeneeded = () => open.result.createObjectStore("kv");
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const tx = open.result.transaction("kv", "readwrite");
          tx.objectStore("kv").put("survives", "token");
          tx.oncomplete = () => resolve("written");
          tx.onerror = () => reject(tx.error);
        };
      });
      return out;
    });
    assert.equal(features.ok, true, features.error);
    assert.deepEqual(features.value, {
      sha: [0xba, 0x78, 0x16, 0xbf],
      uuid: "string",
      gzip: 600,
      local: "kept",
      worker: 42,
      idb: "written",
    });

    // Leaving the app origin is refused; the page stays where it is.
    await driver.executeScript("location.href = 'https://example.invalid/'");
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await driver.executeScript("return location.href"), APP_URL);
  } finally {
    await stopApp(driver);
  }

  const again = await startApp();
  try {
    const kept = await inPage(again, () => {
      return new Promise((resolve, reject) => {
        const open = indexedDB.open("e2e-db", 1);
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const get = open.result.transaction("kv").objectStore("kv").get("token");
          get.onsuccess = () => resolve([get.result, localStorage.getItem("e2e-key")]);
          get.onerror = () => reject(get.error);
        };
      });
    });
    assert.deepEqual(kept.value, ["survives", "kept"]);
  } finally {
    await stopApp(again);
  }
});

test("events reach the page in order and every call is answered", async () => {
  const driver = await startApp();
  try {
    const seen = await inPage(driver, async () => {
      const got = [];
      const done = new Promise((resolve) => {
        window.__PLUMVALE__.listen("e2e://probe", (e) => {
          got.push(e.payload.seq);
          if (got.length === 1000) resolve();
        });
      });
      const emitted = await window.__PLUMVALE__.invoke("e2e_emit_events", { event: "e2e://probe", count: 1000 });
      await done;
      return { emitted, inOrder: got.every((v, i) => v === i), count: got.length };
    });
    assert.deepEqual(seen.value, { emitted: 1000, inOrder: true, count: 1000 });

    // Window-class calls are answered in call order; every call is answered.
    const answers = await inPage(driver, async () => {
      const order = [];
      const calls = [];
      for (let i = 0; i < 200; i++) {
        calls.push(window.__PLUMVALE__.invoke("cancel_stream", { streamId: "s" + i }).then((v) => order.push([i, v])));
      }
      await Promise.all(calls);
      return order.every(([i, v], k) => i === k && v === null) && order.length === 200;
    });
    assert.equal(answers.value, true);
  } finally {
    await stopApp(driver);
  }
});
