// The file-system facility's scopes, dialog-picked files, and the local-file
// scheme for pictures, in the real web view.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { inPage, startApp, stopApp } from "./harness.mjs";

const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAADUlEQVR4nGP4zwAE/wEHAAH/4iOeWQAAAABJRU5ErkJggg==",
  "base64",
);
const outside = mkdtempSync(join(process.env.PV_E2E_WORK ?? tmpdir(), "outside-"));

const invoke = (driver, cmd, args) =>
  inPage(
    driver,
    (c, a) => window.__PLUMVALE__.invoke(c, a).then((value) => ({ value }), (error) => ({ error: String(error) })),
    cmd,
    args ?? {},
  ).then((r) => r.value);

const fileUrl = (path) => "pvfile://localhost" + path.split("/").map(encodeURIComponent).join("/");

test("files below the data folder are reachable; outside paths, escapes and the profile are not", async () => {
  const driver = await startApp();
  try {
    const { value: appData } = await invoke(driver, "plugin:path|resolve_directory", { directory: "AppData" });
    assert.match(appData, /\/com\.plumvale\.plumvale$/);
    assert.ok(existsSync(join(appData, "plumvale.db")));

    assert.deepEqual(await invoke(driver, "plugin:fs|mkdir", { path: `${appData}/profiles/u1`, recursive: true }), {
      value: null,
    });
    const target = `${appData}/profiles/u1/store.v1.json.enc`;
    assert.deepEqual(await invoke(driver, "plugin:fs|write_text_file", { path: target, text: "档案" }), { value: null });
    assert.equal(readFileSync(target, "utf8"), "档案");
    assert.deepEqual(await invoke(driver, "plugin:fs|read_text_file", { path: target }), { value: "档案" });
    assert.deepEqual(await invoke(driver, "plugin:fs|exists", { path: target }), { value: true });
    assert.deepEqual(await invoke(driver, "plugin:fs|write_file", { path: `${appData}/b.bin`, bytes: [0, 7, 255] }), {
      value: null,
    });
    assert.deepEqual(await invoke(driver, "plugin:fs|read_file", { path: `${appData}/b.bin` }), { value: [0, 7, 255] });

    symlinkSync(outside, join(appData, "escape"));
    for (const path of [
      `${outside}/t.txt`,
      `${appData}/../t.txt`,
      `${appData}/escape/t.txt`,
      `${appData}/webview/t.txt`,
    ]) {
      const r = await invoke(driver, "plugin:fs|write_text_file", { path, text: "x" });
      assert.match(r.error ?? "", /plugin:fs\|write_text_file/, path);
    }
    assert.ok(!existsSync(join(outside, "t.txt")));
    assert.ok(!existsSync(join(appData, "..", "t.txt")));
    assert.ok(!existsSync(join(appData, "webview", "t.txt")));
    assert.match((await invoke(driver, "plugin:fs|exists", { path: `${outside}/t.txt` })).error, /not allowed/);
    assert.match((await invoke(driver, "plugin:fs|remove", { path: appData, recursive: true })).error, /not allowed/);
    assert.ok(existsSync(join(appData, "plumvale.db")));
  } finally {
    await stopApp(driver);
  }
});

test("a file picked in the open dialog becomes readable, an unpicked one stays refused", async () => {
  writeFileSync(join(outside, "picked.png"), PNG);
  writeFileSync(join(outside, "other.png"), PNG);
  const driver = await startApp();
  try {
    await invoke(driver, "automation:preset_dialogs", { answers: [[join(outside, "picked.png")], []] });
    const picked = await invoke(driver, "plugin:dialog|open", {
      options: { multiple: false, filters: [{ name: "图片", extensions: ["png", "jpg"] }] },
    });
    assert.deepEqual(picked, { value: join(outside, "picked.png") });
    const bytes = await invoke(driver, "plugin:fs|read_file", { path: picked.value });
    assert.deepEqual(bytes.value, Array.from(PNG));
    assert.match((await invoke(driver, "plugin:fs|read_file", { path: join(outside, "other.png") })).error, /not allowed/);
    // A cancelled save dialog answers null.
    assert.deepEqual(await invoke(driver, "plugin:dialog|save", { options: { defaultPath: "a.json" } }), { value: null });
    // Options are decoded strictly.
    assert.match((await invoke(driver, "plugin:dialog|open", { options: { multiple: "yes" } })).error, /multiple/);
  } finally {
    await stopApp(driver);
  }
});

test("the local-file scheme shows pictures and refuses FIFOs, folders and other files at once", async () => {
  const pics = join(outside, "图 片");
  mkdirSync(pics, { recursive: true });
  writeFileSync(join(pics, "a b.png"), PNG);
  writeFileSync(join(pics, "notes.txt"), "text");
  mkdirSync(join(pics, "folder.png"));
  execFileSync("mkfifo", [join(pics, "pipe.png")]);
  const driver = await startApp();
  try {
    const url = fileUrl(join(pics, "a b.png"));
    const shown = await inPage(
      driver,
      (src) =>
        new Promise((resolve, reject) => {
          const img = new Image();
          img.onload = () => resolve([img.naturalWidth, img.naturalHeight]);
          img.onerror = () => reject(new Error("image did not load"));
          img.src = src;
        }),
      url,
    );
    assert.deepEqual(shown, { ok: true, value: [2, 1] });
    const fetched = await inPage(driver, async (src) => Array.from(new Uint8Array(await (await fetch(src)).arrayBuffer())), url);
    assert.deepEqual(fetched.value, Array.from(PNG));
    const ranged = await inPage(
      driver,
      async (src) => {
        const r = await fetch(src, { headers: { Range: "bytes=1-3" } });
        return [r.status, r.headers.get("Content-Range"), Array.from(new Uint8Array(await r.arrayBuffer()))];
      },
      url,
    );
    assert.deepEqual(ranged.value, [206, `bytes 1-3/${PNG.length}`, Array.from(PNG.subarray(1, 4))]);

    for (const name of ["pipe.png", "folder.png", "notes.txt", "missing.png"]) {
      const started = Date.now();
      const r = await inPage(
        driver,
        (src) =>
          Promise.race([
            fetch(src).then(() => "loaded", () => "refused"),
            new Promise((resolve) => setTimeout(() => resolve("hung"), 5000)),
          ]),
        fileUrl(join(pics, name)),
      );
      assert.equal(r.value, "refused", `${name} after ${Date.now() - started} ms`);
    }
  } finally {
    await stopApp(driver);
  }
});
