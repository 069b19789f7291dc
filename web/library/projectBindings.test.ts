import { beforeEach, describe, expect, it, vi } from "vitest";
import { bindVaultPath, readCurrentProjectId, readVaultBindings, rememberCurrentProjectId, unbindVaultPath } from "./projectBindings";

beforeEach(() => localStorage.clear());

describe("project bindings", () => {
  it("keeps only valid bindings", () => {
    localStorage.setItem("plumvale-project-vaults", JSON.stringify({ 0: "/a", "-1": "/b", x: "/c", 7: "/d", 8: "  ", 9: 5, "2.5": "/e" }));
    expect([...readVaultBindings()]).toEqual([[7, "/d"]]);
    for (const bad of ["nope", "[1]", "null"]) {
      localStorage.setItem("plumvale-project-vaults", bad);
      expect(readVaultBindings().size).toBe(0);
    }
  });

  it("binds and unbinds, writing nothing for a missing binding", () => {
    bindVaultPath(3, "/home/u/世界");
    bindVaultPath(4, "/x");
    unbindVaultPath(4);
    expect(JSON.parse(localStorage.getItem("plumvale-project-vaults")!)).toEqual({ 3: "/home/u/世界" });
    const spy = vi.spyOn(Storage.prototype, "setItem");
    unbindVaultPath(9);
    expect(spy).not.toHaveBeenCalled();
    spy.mockRestore();
  });

  it.each([
    ["12", 12],
    ["12.5", null],
    ["0", null],
    ["-3", null],
    ["abc", null],
  ])("reads the current project %j as %j", (stored, expected) => {
    localStorage.setItem("plumvale-project-current", stored);
    expect(readCurrentProjectId()).toBe(expected);
  });

  it("remembers and forgets the current project, never failing", () => {
    rememberCurrentProjectId(5);
    expect(localStorage.getItem("plumvale-project-current")).toBe("5");
    rememberCurrentProjectId(null);
    expect(readCurrentProjectId()).toBeNull();
    const spy = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("full");
    });
    expect(() => rememberCurrentProjectId(6)).not.toThrow();
    expect(() => bindVaultPath(6, "/p")).not.toThrow();
    spy.mockRestore();
  });
});
