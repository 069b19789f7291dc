import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { currentActor, isAgentActor, runAsActor, runAsActorAsync } from "./actor";
import { DATA_UPDATED_EVENT, notifyDataUpdated, notifyPendingChanged, PENDING_CHANGED_EVENT } from "./changeNotices";
import { db } from "./db";
import { logOperation, pendingStamp } from "./operationLog";
import { rememberCurrentProjectId } from "./projectBindings";
import { resetLibrary } from "./testDb";

beforeEach(resetLibrary);

describe("operation log", () => {
  it("writes deletes always, equal values never, and the project only when there is one", async () => {
    await logOperation("characters", 1, "deleted", "false", "true");
    await logOperation("characters", 1, "deleted", "false", "true");
    await logOperation("worldEntries", 2, "title", "甲", "甲");
    await logOperation("events", 3, "tags", undefined, "[1]");
    rememberCurrentProjectId(9);
    await logOperation("events", 3, "title", "", "新");
    const entries = await db.operationLog.toArray();
    expect(entries.map(({ timestamp: _t, ...e }) => e)).toEqual([
      { id: 1, targetType: "characters", targetId: 1, field: "deleted", oldValue: "false", newValue: "true" },
      { id: 2, targetType: "characters", targetId: 1, field: "deleted", oldValue: "false", newValue: "true" },
      { id: 3, targetType: "events", targetId: 3, field: "tags", newValue: "[1]" },
      { id: 4, projectId: 9, targetType: "events", targetId: 3, field: "title", oldValue: "", newValue: "新" },
    ]);
    expect(entries.every((e) => typeof e.timestamp === "number")).toBe(true);
    expect(pendingStamp(42)).toEqual({ _syncStatus: "pending", _lastModified: 42 });
  });
});

describe("actor", () => {
  it("answers the innermost actor and falls back after a throw", async () => {
    expect(currentActor()).toBe("human");
    runAsActor("agent:assistant", () => {
      expect(() => runAsActor("plugin:p", () => {
        expect(currentActor()).toBe("plugin:p");
        throw new Error("x");
      })).toThrow("x");
      expect(currentActor()).toBe("agent:assistant");
    });
    await expect(runAsActorAsync("plugin:q", async () => {
      await Promise.resolve();
      expect(currentActor()).toBe("plugin:q");
      throw new Error("y");
    })).rejects.toThrow("y");
    expect(currentActor()).toBe("human");
  });

  it("keeps each overlapping async run's own actor until it ends", async () => {
    let releaseFirst = () => {};
    const first = runAsActorAsync("plugin:a", () => new Promise<void>((r) => (releaseFirst = r)));
    let releaseSecond = () => {};
    const second = runAsActorAsync("plugin:b", () => new Promise<void>((r) => (releaseSecond = r)));
    releaseFirst();
    await first;
    expect(currentActor()).toBe("plugin:b");
    releaseSecond();
    await second;
    expect(currentActor()).toBe("human");
  });

  it.each([
    ["human", false],
    ["agent:assistant", true],
    ["plugin:任意", true],
    ["agentx", false],
  ])("isAgentActor(%j) is %s", (actor, expected) => {
    expect(isAgentActor(actor)).toBe(expected);
  });
});

describe("change notices", () => {
  afterEach(() => vi.useRealTimers());

  it("coalesces a burst into one event 250 ms after its first call", () => {
    vi.useFakeTimers();
    const seen = vi.fn();
    window.addEventListener(DATA_UPDATED_EVENT, seen);
    for (let i = 0; i < 10; i++) {
      notifyDataUpdated();
      vi.advanceTimersByTime(10);
    }
    vi.advanceTimersByTime(149);
    expect(seen).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(seen).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(50);
    notifyDataUpdated();
    vi.advanceTimersByTime(250);
    expect(seen).toHaveBeenCalledTimes(2);
    window.removeEventListener(DATA_UPDATED_EVENT, seen);
  });

  it("announces pending changes at once", () => {
    const seen = vi.fn();
    window.addEventListener(PENDING_CHANGED_EVENT, seen);
    notifyPendingChanged();
    expect(seen).toHaveBeenCalledTimes(1);
    window.removeEventListener(PENDING_CHANGED_EVENT, seen);
  });
});
