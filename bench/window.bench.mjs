// What a user feels of the window: start to a ready interface, and bridge
// round trips through the real web view. Prints figures; asserts nothing.
import { inPage, startApp, stopApp } from "../web/test/e2e/harness.mjs";

const t0 = performance.now();
const driver = await startApp();
const startMs = performance.now() - t0;
try {
  const paint = await driver.executeScript(
    "const p = performance.getEntriesByType('paint'); return p.length ? p[p.length - 1].startTime : performance.now();",
  );
  console.log(`start to interface ready (program launch through WebDriver): ${startMs.toFixed(0)} ms`);
  console.log(`document first paint after navigation start: ${Number(paint).toFixed(0)} ms`);

  const small = await inPage(driver, async () => {
    const n = 5000;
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
  console.log(`bridge, 5000 small calls in flight: ${small.value.par.toFixed(0)} /s`);

  const big = await inPage(driver, async () => {
    const bytes = new Array(20 * 1024 * 1024);
    for (let i = 0; i < bytes.length; i++) bytes[i] = i & 255;
    const t = performance.now();
    const answer = await window.__PLUMVALE__.invoke("e2e_emit_events", { event: "x", count: 0, bytes }).catch((e) => e);
    return { ms: performance.now() - t, answer };
  });
  console.log(`bridge, 20 MB byte array page -> native decoded: ${big.value.ms.toFixed(0)} ms`);
} finally {
  await stopApp(driver);
}
