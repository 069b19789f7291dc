// Drives the real program (its automation build) through WebKitWebDriver.
// Run under scripts/run-e2e.sh, which provides the X server, window manager,
// session bus and a private data folder.
import { spawn } from "node:child_process";
import { createServer } from "node:net";
import { Builder, Capabilities } from "selenium-webdriver";

export { By, Key, until } from "selenium-webdriver";

const binary = process.env.PLUMVALE_E2E_BINARY;
export const APP_URL = "plumvale://localhost/";

let driverProcess = null;
let driverUrl = null;

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForDriver(url) {
  for (let i = 0; i < 100; i++) {
    try {
      const res = await fetch(`${url}/status`);
      if (res.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("WebKitWebDriver did not start");
}

async function ensureDriver() {
  if (driverUrl) return driverUrl;
  if (!binary) throw new Error("PLUMVALE_E2E_BINARY is not set (run through scripts/run-e2e.sh)");
  const port = await freePort();
  driverProcess = spawn("WebKitWebDriver", [`--port=${port}`], { stdio: ["ignore", "ignore", "inherit"] });
  driverProcess.unref();
  process.on("exit", () => driverProcess?.kill());
  driverUrl = `http://127.0.0.1:${port}`;
  await waitForDriver(driverUrl);
  return driverUrl;
}

// Starts the program and answers a driver whose page is the interface,
// with the bridge ready.
export async function startApp() {
  const url = await ensureDriver();
  // The browser name is the program's application name.
  const caps = new Capabilities({ browserName: "plumvale", "webkitgtk:browserOptions": { binary, args: [] } });
  const driver = await new Builder().usingServer(url).withCapabilities(caps).build();
  await driver.manage().setTimeouts({ script: 30000, pageLoad: 30000, implicit: 0 });
  await driver.wait(async () => {
    const ready = await driver.executeScript(
      "return document.readyState === 'complete' && typeof window.__PLUMVALE__ === 'object'",
    );
    return ready === true;
  }, 20000);
  return driver;
}

export async function stopApp(driver) {
  try {
    await driver.quit();
  } catch {
    // the program may already be gone
  }
  // Let the process exit and release its profile before the next start.
  await new Promise((r) => setTimeout(r, 500));
}

// Runs `body` (a function source taking (resolve) as its last argument) in the page.
export function inPage(driver, fn, ...args) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const fn = ${fn.toString()};
     Promise.resolve(fn(...Array.from(arguments).slice(0, -1)))
       .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error && error.message || error) }));`,
    ...args,
  );
}
