import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../../test/fakeBridge";
import { CLOSE_STAGE_EDITOR, CLOSE_STAGE_FOLDER, registerCloseGuard, installCloseHandler } from "./closeGuard";

const flushPromises = () => new Promise((r) => setTimeout(r, 0));

describe("close guard", () => {
  const cleanups: Array<() => void> = [];
  afterEach(() => cleanups.splice(0).forEach((c) => c()));

  it("lets the window close at once when nothing is pending", async () => {
    const bridge = installFakeBridge({ "plugin:window|destroy": () => null });
    cleanups.push(installCloseHandler());
    cleanups.push(registerCloseGuard({ stage: 0, isPending: () => false, flush: vi.fn() }));
    expect(bridge.emit("window://close-requested", null)).toBe(false);
    await flushPromises();
    expect(bridge.calls.map((c) => c.cmd)).toEqual([]);
  });

  it("holds the close, saves editors before the folder queue, then closes", async () => {
    const bridge = installFakeBridge({ "plugin:window|destroy": () => null });
    const order: string[] = [];
    let dirty = true;
    cleanups.push(installCloseHandler());
    cleanups.push(
      registerCloseGuard({
        stage: CLOSE_STAGE_FOLDER,
        isPending: () => true,
        flush: async () => {
          order.push(`folder sees dirty=${dirty}`);
        },
      }),
    );
    cleanups.push(
      registerCloseGuard({
        stage: CLOSE_STAGE_EDITOR,
        isPending: () => dirty,
        flush: async () => {
          order.push("editor");
          dirty = false;
        },
      }),
    );
    expect(bridge.emit("window://close-requested", null)).toBe(true);
    // A second request while saving is held too and starts nothing new.
    expect(bridge.emit("window://close-requested", null)).toBe(true);
    await flushPromises();
    expect(order).toEqual(["editor", "folder sees dirty=false"]);
    expect(bridge.calls.map((c) => c.cmd)).toEqual(["plugin:window|destroy"]);
  });

  it("a failed save keeps the window open; the next request closes", async () => {
    const bridge = installFakeBridge({ "plugin:window|destroy": () => null });
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    cleanups.push(installCloseHandler());
    cleanups.push(registerCloseGuard({ stage: 0, isPending: () => true, flush: () => Promise.reject(new Error("disk full")) }));
    expect(bridge.emit("window://close-requested", null)).toBe(true);
    await flushPromises();
    expect(bridge.calls).toEqual([]);
    expect(bridge.emit("window://close-requested", null)).toBe(false);
    error.mockRestore();
  });
});
