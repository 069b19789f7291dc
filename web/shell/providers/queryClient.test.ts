import { describe, expect, it, vi } from "vitest";
import { createQueryClient } from "./Providers";

describe("shared query client", () => {
  it("sends failed changes to the failure toast unless the change handles its own failure", async () => {
    const toast = vi.fn();
    const client = createQueryClient(toast);
    const cache = client.getMutationCache();
    await cache.build(client, { mutationFn: () => Promise.reject(new Error("甲")) }).execute(undefined).catch(() => {});
    const own = vi.fn();
    await cache.build(client, { mutationFn: () => Promise.reject(new Error("乙")), onError: own }).execute(undefined).catch(() => {});
    expect(toast.mock.calls.map((c) => (c[0] as Error).message)).toEqual(["甲"]);
    expect(own).toHaveBeenCalledTimes(1);
  });

  it("retries a failed read once and does not refetch on focus", () => {
    const options = createQueryClient(vi.fn()).getDefaultOptions().queries;
    expect(options?.retry).toBe(1);
    expect(options?.refetchOnWindowFocus).toBe(false);
  });
});
