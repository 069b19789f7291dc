import { beforeEach, describe, expect, it, vi } from "vitest";
import { applyLocalOrder, hasLocalOrder, makeGroupKey, saveGroupOrder } from "./manualOrder";
import { rememberCurrentProjectId } from "./projectBindings";

beforeEach(() => {
  localStorage.clear();
  rememberCurrentProjectId(3);
});

const store = (value: unknown) => localStorage.setItem("pv.order.3", typeof value === "string" ? value : JSON.stringify(value));

describe("manual order", () => {
  it("builds group keys", () => {
    expect(makeGroupKey("", null)).toBe("root");
    expect(makeGroupKey("宠物", 12)).toBe("宠物\u000112");
    expect(makeGroupKey("", "local:4")).toBe("local:4");
  });

  it("puts stored rows first in their stored order, the rest by order then input", () => {
    store({ v: 1, kinds: { characters: { root: [7, 3] } } });
    const rows = [
      { id: 1, name: "a", order: 5 },
      { id: 2, name: "b", _remoteId: 3, order: 9 },
      { id: 3, name: "c" },
      { id: 4, name: "d", _remoteId: 7 },
    ];
    const ordered = applyLocalOrder("characters", rows);
    expect(ordered.map((r) => [r.id, r.order])).toEqual([[1, 3], [2, 1], [3, 2], [4, 0]]);
    expect(rows[0].order).toBe(5);
    expect(hasLocalOrder("characters")).toBe(true);
    expect(hasLocalOrder("events")).toBe(false);
  });

  it("groups entries by category and parent, local parents apart", () => {
    store({ v: 1, kinds: { entries: { "local:1": [20, 10], root: [30] }, maps: { "地图\u0001root": [40] } } });
    const rows = [
      { id: 1, category: "", parentId: null },
      { id: 2, category: "", parentId: 1, _remoteId: 10 },
      { id: 3, category: "", parentId: 1, _remoteId: 20 },
      { id: 4, category: "小说", parentId: null, order: 8 },
      { id: 5, category: "地图", parentId: null, _remoteId: 40 },
      { id: 6, category: "", parentId: null, _remoteId: 30 },
    ];
    expect(applyLocalOrder("entries", rows).map((r) => r.order)).toEqual([1, 1, 0, 8, 0, 0]);
  });

  it.each([
    ["wrong version", { v: 2, kinds: { characters: { root: [2, 1] } } }],
    ["kinds not an object", { v: 1, kinds: [1] }],
    ["broken text", "{"],
  ])("ignores a stored order with %s", (_name, value) => {
    store(value);
    const rows = [{ id: 1, _remoteId: 1, order: 4 }, { id: 2, _remoteId: 2, order: 6 }];
    expect(applyLocalOrder("characters", rows)).toEqual(rows);
  });

  it("saves only for a current project and only when the list changed", () => {
    saveGroupOrder("events", "root", [5, Number.NaN, 6]);
    expect(JSON.parse(localStorage.getItem("pv.order.3")!)).toEqual({ v: 1, kinds: { events: { root: [5, 6] } } });
    const spy = vi.spyOn(Storage.prototype, "setItem");
    saveGroupOrder("events", "root", [5, 6]);
    expect(spy).not.toHaveBeenCalled();
    spy.mockRestore();
    rememberCurrentProjectId(null);
    saveGroupOrder("events", "root", [1]);
    expect(localStorage.getItem("pv.order.3")).toContain("[5,6]");
    expect(applyLocalOrder("events", [{ id: 1, order: 2 }])).toEqual([{ id: 1, order: 2 }]);
  });
});
