// What a user feels of the window: start to a ready interface, and bridge
// round trips through the real web view. Prints figures; asserts nothing.
import { readdirSync, statSync } from "node:fs";
import { join } from "node:path";
import { By, inPage, startApp, stopApp, until } from "../web/test/e2e/harness.mjs";

function folderBytes(dir) {
  let total = 0;
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    total += statSync(path).isDirectory() ? folderBytes(path) : statSync(path).size;
  }
  return total;
}
console.log(`interface bundle (web/dist): ${(folderBytes(new URL("../web/dist", import.meta.url).pathname) / 1024).toFixed(0)} KiB`);

const t0 = performance.now();
const driver = await startApp();
const startMs = performance.now() - t0;
await driver.wait(until.elementLocated(By.css("[data-menubar]")), 20000);
const frameMs = performance.now() - t0;
try {
  console.log(`start to interactive frame (program launch through WebDriver): ${frameMs.toFixed(0)} ms`);

  const paint = await driver.executeScript(
    "const p = performance.getEntriesByType('paint'); return p.length ? p[p.length - 1].startTime : performance.now();",
  );
  console.log(`start to interface ready (program launch through WebDriver): ${startMs.toFixed(0)} ms`);
  console.log(`document first paint after navigation start: ${Number(paint).toFixed(0)} ms`);

  const small = await inPage(driver, async () => {
    const n = 2000;
    const t = performance.now();
    for (let i = 0; i < n; i++) await window.__PLUMVALE__.invoke("cancel_stream", { streamId: "b" });
    const seq = n / ((performance.now() - t) / 1000);
    const t2 = performance.now();
    const calls = [];
    for (let i = 0; i < n; i++) calls.push(window.__PLUMVALE__.invoke("app_info"));
    await Promise.all(calls);
    const par = n / ((performance.now() - t2) / 1000);
    return { seq, par };
  });
  console.log(`bridge, sequential small calls: ${small.value.seq.toFixed(0)} /s`);
  console.log(`bridge, 2000 small calls in flight: ${small.value.par.toFixed(0)} /s`);

  const big = await inPage(driver, async () => {
    const bytes = new Array(20 * 1024 * 1024);
    for (let i = 0; i < bytes.length; i++) bytes[i] = i & 255;
    const t = performance.now();
    const answer = await window.__PLUMVALE__.invoke("e2e_emit_events", { event: "x", count: 0, bytes }).catch((e) => e);
    return { ms: performance.now() - t, answer };
  });
  console.log(`bridge, 20 MB byte array page -> native decoded: ${big.value.ms.toFixed(0)} ms`);
  await driver.findElement(By.css('[data-menu-trigger="about"]')).click();
  const item = await driver.wait(until.elementLocated(By.xpath("//*[text()='关于软件']")), 5000);
  await driver.executeScript(`
    window.__dialogOpened = null;
    const t = performance.now();
    const seen = () => document.querySelector('[role="dialog"]');
    new MutationObserver((_, obs) => { if (seen()) { window.__dialogOpened = performance.now() - t; obs.disconnect(); } })
      .observe(document.body, { childList: true, subtree: true });`);
  await item.click();
  await driver.wait(async () => (await driver.executeScript("return window.__dialogOpened")) !== null, 5000);
  const dialogMs = await driver.executeScript("return window.__dialogOpened");
  console.log(`settings dialog open after the click: ${Number(dialogMs).toFixed(1)} ms`);
} finally {
  await stopApp(driver);
}
