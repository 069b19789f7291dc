// An unheld close request ends the program, with status 0. The program is
// started through a wrapper that records its exit status.
import { test } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const dir = mkdtempSync(join(process.env.PV_E2E_WORK ?? tmpdir(), "exit-"));
const statusFile = join(dir, "status");
const wrapper = join(dir, "plumvale-wrapper");
writeFileSync(
  wrapper,
  `#!/bin/sh\n"${process.env.PLUMVALE_E2E_BINARY}" "$@"\necho $? > "${statusFile}"\n`,
);
chmodSync(wrapper, 0o755);
process.env.PLUMVALE_E2E_BINARY = wrapper;
const { inPage, startApp, stopApp } = await import("./harness.mjs");

test("close without a holding listener destroys the window and exits 0", async () => {
  const driver = await startApp();
  try {
    // The script's own answer may not arrive: the window goes away.
    await inPage(driver, () => {
      setTimeout(() => window.__PLUMVALE__.invoke("plugin:window|close").catch(() => {}), 100);
      return null;
    }).catch(() => null);
    for (let i = 0; i < 100 && !existsSync(statusFile); i++) await new Promise((r) => setTimeout(r, 100));
    assert.equal(readFileSync(statusFile, "utf8").trim(), "0");
  } finally {
    await stopApp(driver);
  }
});
