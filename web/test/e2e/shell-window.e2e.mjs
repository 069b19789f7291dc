// Window actions and the close request of the shell, and facility refusals,
// in the real window under a window manager.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { inPage, startApp, stopApp } from "./harness.mjs";

const invoke = (driver, cmd, args) =>
  inPage(
    driver,
    (c, a) => window.__PLUMVALE__.invoke(c, a).then((value) => ({ value }), (error) => ({ error: String(error) })),
    cmd,
    args ?? {},
  ).then((r) => r.value);

async function waitFor(check, what) {
  for (let i = 0; i < 100; i++) {
    if (await check()) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`timed out waiting for ${what}`);
}

test("maximise, restore and minimise agree with the maximised state and resize events", async () => {
  const driver = await startApp();
  try {
    await driver.executeScript(
      "window.__sizes = []; window.__PLUMVALE__.listen('window://resize', (e) => window.__sizes.push(e.payload));",
    );
    assert.deepEqual(await invoke(driver, "plugin:window|is_maximized"), { value: false });
    assert.deepEqual(await invoke(driver, "plugin:window|toggle_maximize"), { value: null });
    await waitFor(async () => (await invoke(driver, "plugin:window|is_maximized")).value === true, "maximised");
    await waitFor(async () => (await driver.executeScript("return window.__sizes.length")) > 0, "a resize event");
    const big = await driver.executeScript("return window.__sizes.at(-1)");
    assert.ok(big.width > 1200 && big.height > 800, JSON.stringify(big));
    assert.deepEqual(big, await driver.executeScript("return {width: innerWidth, height: innerHeight}"));

    assert.deepEqual(await invoke(driver, "plugin:window|internal_toggle_maximize"), { value: null });
    await waitFor(async () => (await invoke(driver, "plugin:window|is_maximized")).value === false, "restored");
    await waitFor(
      async () => (await driver.executeScript("return window.__sizes.at(-1).width")) === 1200,
      "the restored size",
    );

    assert.deepEqual(await invoke(driver, "plugin:window|minimize"), { value: null });
    assert.deepEqual(await invoke(driver, "plugin:window|is_maximized"), { value: false });
  } finally {
    await stopApp(driver);
  }
});

test("operations outside the permission set are refused with their names", async () => {
  const driver = await startApp();
  try {
    for (const [cmd, args] of [
      ["plugin:clipboard-manager|read_text", {}],
      ["plugin:opener|open_url", { url: "https://example.com" }],
      ["plugin:window|set_size", { value: { Logical: { width: 400, height: 300 } } }],
      ["plugin:window|set_title", { value: "x" }],
      ["plugin:fs|stat", { path: "/" }],
    ]) {
      const r = await invoke(driver, cmd, args);
      assert.ok(r.error?.includes(cmd), `${cmd}: ${JSON.stringify(r)}`);
    }
    const size = await driver.executeScript("return [innerWidth, innerHeight]");
    assert.deepEqual(size, [1200, 800]);
    // Granted but meaningless here.
    assert.match((await invoke(driver, "plugin:tray|new", {})).error, /not supported/);
    // Program commands need no grant.
    assert.deepEqual(await invoke(driver, "blur_supported"), { value: false });
  } finally {
    await stopApp(driver);
  }
});

test("a held close request keeps the window; the system close button asks the page too", async () => {
  const driver = await startApp();
  try {
    await driver.executeScript(
      "window.__held = 0; window.__unlisten = window.__PLUMVALE__.listen('window://close-requested', (e) => { e.preventDefault(); window.__held++; });",
    );
    assert.deepEqual(await invoke(driver, "plugin:window|close"), { value: null });
    await waitFor(async () => (await driver.executeScript("return window.__held")) === 1, "the close request");
    // The window manager's close (openbox closes on Alt+F4) raises the same request.
    const id = execFileSync("xdotool", ["search", "--name", "^Plumvale$"], { encoding: "utf8" }).trim().split("\n")[0];
    execFileSync("xdotool", ["windowactivate", "--sync", id]);
    execFileSync("xdotool", ["key", "--clearmodifiers", "alt+F4"]);
    await waitFor(async () => (await driver.executeScript("return window.__held")) === 2, "the system close request");
    assert.equal(await driver.executeScript("return document.readyState"), "complete");
  } finally {
    await stopApp(driver);
  }
});

test("a press on the page's drag region moves the window", async () => {
  const driver = await startApp();
  const xdo = (...args) => execFileSync("xdotool", args.map(String), { encoding: "utf8" });
  const geometry = (id) => Object.fromEntries(xdo("getwindowgeometry", "--shell", id).trim().split("\n").map((l) => l.split("=")));
  try {
    await driver.executeScript(`
      const bar = document.createElement("div");
      bar.id = "drag-region";
      bar.style.cssText = "position:fixed;left:0;top:0;right:0;height:200px;z-index:99999;background:#ccc";
      document.body.appendChild(bar);
      window.__drags = 0;
      bar.addEventListener("mousedown", (e) => {
        if (e.button !== 0 || e.target !== bar) return;
        window.__PLUMVALE__.invoke("plugin:window|start_dragging").then(() => window.__drags++);
      });`);
    const id = xdo("search", "--name", "^Plumvale$").trim().split("\n")[0];
    xdo("windowactivate", "--sync", id);
    const before = geometry(id);
    const x = Number(before.X) + Math.floor(Number(before.WIDTH) / 2);
    const y = Number(before.Y) + 100;
    xdo("mousemove", "--sync", x, y);
    xdo("mousedown", 1);
    await waitFor(async () => (await driver.executeScript("return window.__drags")) === 1, "the drag to start");
    for (let i = 1; i <= 5; i++) {
      xdo("mousemove", "--sync", x + 30 * i, y + 20 * i);
      await new Promise((r) => setTimeout(r, 50));
    }
    xdo("mouseup", 1);
    await waitFor(async () => Number(geometry(id).X) > Number(before.X) + 100, "the window to move");
    const after = geometry(id);
    assert.ok(Number(after.Y) > Number(before.Y) + 60, JSON.stringify({ before, after }));
  } finally {
    await stopApp(driver);
  }
});
