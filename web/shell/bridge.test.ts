import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { createCommandRunnerBridge, installFakeBridge } from "../test/fakeBridge";
import { hasNativeBridge, invoke, listen, setBridgeForTests, type InvokeName } from "./bridge";

// Names outside the command list, to show how the bridge refuses them at run time.
const unchecked = (name: string) => name as InvokeName;

const runner = join(process.cwd(), "..", "build", "plumvale-cmd");

describe("bridge", () => {
  it("without a shell there is no bridge and calls fail plainly", () => {
    expect(hasNativeBridge()).toBe(false);
    expect(() => invoke("app_info")).toThrow("desktop shell bridge is not available");
  });

  it("routes calls and events through the installed bridge", async () => {
    const bridge = installFakeBridge({ echo: (args) => args.text });
    await expect(invoke(unchecked("echo"), { text: "你好" })).resolves.toBe("你好");
    await expect(invoke(unchecked("nope"))).rejects.toBe("command nope not found");
    const seen: unknown[] = [];
    const stop = listen<{ width: number }>("window://resize", (e) => seen.push(e.payload.width));
    bridge.emit("window://resize", { width: 1300 });
    stop();
    bridge.emit("window://resize", { width: 1400 });
    expect(seen).toEqual([1300]);
  });

  it.skipIf(!existsSync(runner))("can answer through the real native command runner", async () => {
    const dir = mkdtempSync(join(tmpdir(), "pv-bridge-"));
    try {
      setBridgeForTests(createCommandRunnerBridge(runner, dir));
      const info = await invoke<{ version: string; dataDir: string }>("app_info");
      expect(info.dataDir).toBe(dir);
      await expect(invoke(unchecked("APP_INFO"))).rejects.toBe("command APP_INFO not found");
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
