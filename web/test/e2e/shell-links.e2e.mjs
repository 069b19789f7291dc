// Links leave the web view for the system's handler: open_external, links
// with target=_blank and window.open. A fake browser registered for http and
// https in the private data folder records what it was given.
import { after, test } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { By, Key } from "selenium-webdriver";
import { APP_URL, inPage, startApp, stopApp } from "./harness.mjs";

const work = process.env.PV_E2E_WORK ?? mkdtempSync(join(tmpdir(), "links-"));
const log = join(work, "opened.log");
const dataHome = process.env.XDG_DATA_HOME ?? join(work, "data");
const configHome = process.env.XDG_CONFIG_HOME ?? join(work, "config");
mkdirSync(join(dataHome, "applications"), { recursive: true });
mkdirSync(configHome, { recursive: true });
const opener = join(work, "fake-browser");
writeFileSync(opener, `#!/bin/sh\nprintf '%s\\n' "$1" >> "${log}"\n`);
chmodSync(opener, 0o755);
const desktopFile = join(dataHome, "applications", "pv-fake-browser.desktop");
const mimeApps = join(configHome, "mimeapps.list");
writeFileSync(
  desktopFile,
  `[Desktop Entry]\nType=Application\nName=Fake browser\nExec=${opener} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n`,
);
writeFileSync(
  mimeApps,
  "[Default Applications]\nx-scheme-handler/http=pv-fake-browser.desktop\nx-scheme-handler/https=pv-fake-browser.desktop\n",
);

// Later specs of the run share these folders: leave no handler behind.
after(() => {
  rmSync(desktopFile, { force: true });
  rmSync(mimeApps, { force: true });
});

const opened = () => (existsSync(log) ? readFileSync(log, "utf8").split("\n").filter(Boolean) : []);
async function waitForOpened(url) {
  for (let i = 0; i < 100 && !opened().includes(url); i++) await new Promise((r) => setTimeout(r, 100));
  assert.ok(opened().includes(url), `${url} not opened; got ${JSON.stringify(opened())}`);
}

test("links go to the system handler unchanged and the page stays", async () => {
  const driver = await startApp();
  try {
    const url = "HTTPS://Example.com/A?x=1;y=2";
    const r = await inPage(driver, (u) => window.__PLUMVALE__.invoke("open_external", { url: u }), url);
    assert.deepEqual(r, { ok: true, value: null });
    await waitForOpened(url);
    const refused = await inPage(driver, () =>
      window.__PLUMVALE__.invoke("open_external", { url: "https://x/?a=1&b=2" }).catch((e) => e),
    );
    assert.equal(refused.value, "只允许打开 http/https 链接");

    await driver.executeScript(`
      for (const [id, href, target] of [["blank", "https://example.com/blank", "_blank"], ["same", "https://example.com/same", ""]]) {
        const a = document.createElement("a");
        a.id = id; a.href = href; a.textContent = id; if (target) a.target = target;
        a.style.cssText = "position:fixed;left:" + (id === "blank" ? 20 : 120) + "px;top:20px;z-index:99999;font-size:30px";
        document.body.appendChild(a);
      }
      const b = document.createElement("button");
      b.id = "popup"; b.textContent = "popup";
      b.style.cssText = "position:fixed;left:220px;top:20px;z-index:99999;font-size:30px";
      b.onclick = () => window.open("https://example.com/opened", "_blank", "noopener,noreferrer");
      document.body.appendChild(b);`);
    await driver.findElement(By.id("blank")).click();
    await waitForOpened("https://example.com/blank");
    await driver.findElement(By.id("popup")).click();
    await waitForOpened("https://example.com/opened");
    // With Ctrl held, the same kind of link goes to the system handler.
    await driver.executeScript(`
      const a = document.createElement("a");
      a.id = "ctrl"; a.href = "https://example.com/ctrl"; a.textContent = "ctrl";
      a.style.cssText = "position:fixed;left:340px;top:20px;z-index:99999;font-size:30px";
      document.body.appendChild(a);`);
    await driver.actions().keyDown(Key.CONTROL).click(driver.findElement(By.id("ctrl"))).keyUp(Key.CONTROL).perform();
    await waitForOpened("https://example.com/ctrl");
    // A plain click on an outside link neither navigates nor opens anything.
    await driver.findElement(By.id("same")).click();
    await new Promise((r) => setTimeout(r, 500));
    assert.ok(!opened().includes("https://example.com/same"));
    assert.equal(await driver.executeScript("return location.href"), APP_URL);
    assert.deepEqual(await driver.getAllWindowHandles().then((h) => h.length), 1);
  } finally {
    await stopApp(driver);
  }
});
