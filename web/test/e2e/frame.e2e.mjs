// The application frame in the real window: colours as painted, window
// buttons under a window manager, shortcuts, title-bar menus, the text-field
// menu and the settings dialog, all driven by real pointer and key input.
import { test } from "node:test";
import assert from "node:assert/strict";
import { inflateSync } from "node:zlib";
import { Key } from "selenium-webdriver";
import { inPage, startApp, stopApp } from "./harness.mjs";

async function waitFor(check, what, tries = 100) {
  let last;
  for (let i = 0; i < tries; i++) {
    last = await check();
    if (last) return last;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`timed out waiting for ${what}`);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The colour painted at the middle of an element, once the window has repainted
// (fading overlays and transitions settle first): polls, then compares.
async function expectColour(driver, css, expected) {
  let seen;
  for (let i = 0; i < 30; i++) {
    seen = hex(await colourAtMiddle(driver, css));
    if (seen === expected) return;
    await sleep(100);
  }
  assert.equal(seen, expected, `colour of ${css}`);
}

// The interface's frame, not the static skeleton of index.html.
async function startFrame() {
  const driver = await startApp();
  await waitFor(() => driver.executeScript("return !!document.querySelector('[data-menubar] [data-menu-trigger=\"file\"]')"), "the frame");
  return driver;
}

// The first visible element matching `css` whose text starts with `text`.
function find(driver, css, text) {
  return driver.executeScript(
    `return [...document.querySelectorAll(arguments[0])].find((e) => e.getClientRects().length > 0 && e.textContent.trim().startsWith(arguments[1])) || null;`,
    css,
    text,
  );
}

async function findNow(driver, css, text) {
  return waitFor(() => find(driver, css, text), `${css} "${text}"`);
}

const openMenuItems = (driver) =>
  driver.executeScript(
    "return [...document.querySelectorAll('[role=menu] [role=menuitem]')].filter((e) => e.getClientRects().length > 0).map((e) => e.firstChild.textContent.trim())",
  );

const click = (driver, el) => driver.actions({ async: true }).move({ origin: el }).click().perform();

// Minimal PNG reader for the driver's screenshots (8-bit RGB/RGBA, not interlaced).
function decodePng(buf) {
  let pos = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString("latin1", pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      assert.equal(data[8], 8, "bit depth");
      assert.equal(data[12], 0, "interlace");
      channels = { 2: 3, 6: 4 }[data[9]];
      assert.ok(channels, `colour type ${data[9]}`);
    } else if (type === "IDAT") idat.push(data);
    pos += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? out[y * stride + x - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? out[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[y * stride + x] = v & 0xff;
    }
  }
  return { width, height, pixel: (x, y) => [...out.subarray((y * width + x) * channels, (y * width + x) * channels + 3)] };
}

async function screenshot(driver) {
  return decodePng(Buffer.from(await driver.takeScreenshot(), "base64"));
}

// The painted colour at the middle of an element (element screenshots are black, so crop the page's).
async function colourAtMiddle(driver, css) {
  const r = await driver.executeScript("const r = document.querySelector(arguments[0]).getBoundingClientRect(); return [r.x, r.y, r.width, r.height];", css);
  const shot = await screenshot(driver);
  return shot.pixel(Math.round(r[0] + r[2] / 2), Math.round(r[1] + r[3] / 2));
}

const hex = (rgb) => "#" + rgb.map((v) => v.toString(16).padStart(2, "0")).join("").toUpperCase();

test("the frame is painted on paper and its maximise button follows the window", async () => {
  const driver = await startFrame();
  try {
    // The main area is paper and the shell around it the paler alternate.
    await expectColour(driver, "[data-main-area]", "#FEFCF8");
    await expectColour(driver, "[data-statusbar]", "#FAF7F2");
    const menus = await driver.executeScript(
      "return [...document.querySelectorAll('[data-menu-trigger]')].filter((e) => e.getClientRects().length > 0).map((e) => e.textContent)",
    );
    assert.deepEqual(menus, ["文件", "编辑", "视图", "关于"]);
    assert.equal(await driver.executeScript("return document.documentElement.dataset.os"), "other");

    const maximise = await findNow(driver, "[data-window-controls] button[aria-label='最大化']", "");
    await click(driver, maximise);
    await waitFor(() => driver.executeScript("return !!document.querySelector(\"[data-window-controls] button[aria-label='还原']\")"), "the label 还原");
    const big = await driver.executeScript("return [innerWidth, innerHeight]");
    assert.ok(big[0] > 1200 && big[1] > 800, String(big));
    assert.deepEqual(await inPage(driver, () => window.__PLUMVALE__.invoke("plugin:window|is_maximized")), { ok: true, value: true });

    await click(driver, await findNow(driver, "[data-window-controls] button[aria-label='还原']", ""));
    await waitFor(() => driver.executeScript("return !!document.querySelector(\"[data-window-controls] button[aria-label='最大化']\")"), "the label 最大化");
    await waitFor(async () => (await driver.executeScript("return innerWidth")) === 1200, "the restored width");

    // A double click on the empty middle of the title bar maximises too.
    const bar = await driver.executeScript("return document.querySelector('[data-menubar]')");
    await driver.actions({ async: true }).move({ origin: bar }).doubleClick().perform();
    await waitFor(() => driver.executeScript("return !!document.querySelector(\"[data-window-controls] button[aria-label='还原']\")"), "还原 after a double click");
  } finally {
    await stopApp(driver);
  }
});

test("Ctrl+S with nothing waiting says there is nothing to save", async () => {
  const driver = await startFrame();
  try {
    assert.equal(await driver.executeScript("return document.querySelector('[data-save-status]').dataset.saveStatus"), "idle");
    await driver.actions({ async: true }).keyDown(Key.CONTROL).sendKeys("s").keyUp(Key.CONTROL).perform();
    const toast = await findNow(driver, "[data-sonner-toast]", "没有需要保存的改动");
    assert.match(await driver.executeScript("return arguments[0].textContent", toast), /笔记与章节是自动保存的/);
  } finally {
    await stopApp(driver);
  }
});

test("with one title-bar menu open, resting on another trigger switches to it", async () => {
  const driver = await startFrame();
  try {
    const trigger = (id) => driver.executeScript(`return document.querySelector('[data-menu-trigger="${id}"]')`);
    await click(driver, await trigger("file"));
    await waitFor(async () => (await openMenuItems(driver)).includes("保存"), "the File menu");

    await driver.actions({ async: true }).move({ origin: await trigger("edit") }).perform();
    await waitFor(async () => (await openMenuItems(driver)).join() === "撤销,重做,剪切,复制,粘贴,全选", "the Edit menu alone");
    // The switched-to menu stays open: it is not closed by the old menu's focus return.
    await sleep(400);
    assert.deepEqual(await openMenuItems(driver), ["撤销", "重做", "剪切", "复制", "粘贴", "全选"]);

    await driver.actions({ async: true }).move({ origin: await trigger("about") }).perform();
    await waitFor(async () => (await openMenuItems(driver)).join() === "关于软件", "the About menu alone");

    await driver.actions({ async: true }).sendKeys(Key.ESCAPE).perform();
    await waitFor(async () => (await openMenuItems(driver)).length === 0, "no menu");
    // Without an open menu, passing over a trigger opens nothing.
    await driver.actions({ async: true }).move({ origin: await trigger("view") }).perform();
    await sleep(300);
    assert.deepEqual(await openMenuItems(driver), []);
  } finally {
    await stopApp(driver);
  }
});

test("the text-field menu copies and pastes into a controlled field", async () => {
  const driver = await startFrame();
  try {
    // Two fields; the second tracks its value the way a controlled React
    // input does, so a paste that bypasses the native setter would go unseen.
    await driver.executeScript(`
      const box = document.createElement('div');
      box.style.cssText = 'position:fixed;left:300px;top:200px;z-index:10;display:flex;gap:20px';
      box.innerHTML = '<input id="e2e-src" value=""><input id="e2e-dst">';
      document.body.append(box);
      const dst = document.getElementById('e2e-dst');
      const native = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value');
      let tracked = '';
      Object.defineProperty(dst, 'value', { configurable: true, get() { return native.get.call(this); }, set(v) { tracked = String(v); native.set.call(this, v); } });
      window.__changes = [];
      dst.addEventListener('input', () => { const now = native.get.call(dst); if (now !== tracked) { tracked = now; window.__changes.push(now); } });
    `);
    const src = await driver.findElement({ id: "e2e-src" });
    const dst = await driver.findElement({ id: "e2e-dst" });
    await click(driver, src);
    await driver.actions({ async: true }).sendKeys("世界 abc").perform();
    await driver.actions({ async: true }).keyDown(Key.CONTROL).sendKeys("a").keyUp(Key.CONTROL).perform();

    // Right-click on the selected text itself: the selection must survive the press.
    const left = -Math.floor((await src.getRect()).width / 2) + 10;
    await driver.actions({ async: true }).move({ origin: src, x: left, y: 0 }).contextClick().perform();
    await click(driver, await findNow(driver, "[aria-label='文本菜单'] [role=menuitem]", "复制"));
    await waitFor(async () => (await driver.executeScript("return document.querySelector(\"[aria-label='文本菜单']\")")) === null, "the menu to close");

    // The paste replaces the other field's selection.
    await click(driver, dst);
    await driver.actions({ async: true }).sendKeys("old").perform();
    await waitFor(async () => (await driver.executeScript("return window.__changes.at(-1)")) === "old", "the typed value");
    await driver.actions({ async: true }).keyDown(Key.CONTROL).sendKeys("a").keyUp(Key.CONTROL).perform();
    await driver.actions({ async: true }).move({ origin: dst }).contextClick().perform();
    const items = () =>
      driver.executeScript(
        "return [...document.querySelectorAll(\"[aria-label='文本菜单'] [role=menuitem] .pv-menu-label\")].map((e) => e.textContent).join()",
      );
    await waitFor(async () => (await items()) === "剪切,复制,粘贴,全选", "the text-field menu");
    await click(driver, await findNow(driver, "[aria-label='文本菜单'] [role=menuitem]", "粘贴"));
    // The owner of the controlled field saw the change.
    await waitFor(async () => (await driver.executeScript("return window.__changes.at(-1)")) === "世界 abc", "the pasted value");
    assert.deepEqual(
      await driver.executeScript("const d = document.getElementById('e2e-dst'); return [d.value, d.selectionStart, d.selectionEnd, document.activeElement === d]"),
      ["世界 abc", 6, 6, true],
    );
  } finally {
    await stopApp(driver);
  }
});

test("the settings dialog switches theme and palette live; a dark palette is there before the first paint after a restart", async () => {
  const driver = await startFrame();
  try {
    await click(driver, await findNow(driver, "[data-menu-trigger]", "关于"));
    await click(driver, await findNow(driver, "[role=menuitem]", "关于软件"));
    await click(driver, await findNow(driver, "[role=dialog] [role=tab]", "个性化"));
    await click(driver, await findNow(driver, "[role=dialog] label", "夜间模式"));
    await waitFor(() => driver.executeScript("return document.documentElement.classList.contains('dark')"), "the dark class");
    await click(driver, await findNow(driver, "[role=dialog] button", "主题"));
    await click(driver, await findNow(driver, "[role=dialog] label[title='松烟']", ""));
    await waitFor(() => driver.executeScript("return document.documentElement.dataset.palette === 'pine'"), "the pine palette");
    await click(driver, await findNow(driver, "[role=dialog] button", "关闭"));
    await waitFor(() => driver.executeScript("return !document.querySelector('[role=dialog]')"), "the dialog to close");
    await expectColour(driver, "[data-main-area]", "#161B18");
  } finally {
    await stopApp(driver);
  }

  const again = await startFrame();
  try {
    await expectColour(again, "[data-main-area]", "#161B18");
    // Only the inline head script marks the OS: it ran under the page's policy.
    assert.equal(await again.executeScript("return document.documentElement.dataset.os"), "other");
    // Undo what it and the settings set, then run the page's own head script
    // again: on its own it brings back dark pine from the stored settings.
    const source = await again.executeScript("return document.querySelector('head script:not([src])').textContent");
    const root = () =>
      again.executeScript("const d = document.documentElement; return [d.classList.contains('dark'), d.dataset.theme ?? null, d.dataset.palette ?? null]");
    await again.executeScript(
      "const d = document.documentElement; d.classList.remove('dark'); for (const a of ['data-theme', 'data-palette', 'style']) d.removeAttribute(a);",
    );
    assert.deepEqual(await root(), [false, null, null]);
    await expectColour(again, "[data-main-area]", "#FEFCF8");
    await again.executeScript(source);
    assert.deepEqual(await root(), [true, "dark", "pine"]);
    await expectColour(again, "[data-main-area]", "#161B18");
  } finally {
    await stopApp(again);
  }
});
