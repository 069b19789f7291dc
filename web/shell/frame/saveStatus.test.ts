import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SAVE_STALL_MS, SaveStatusMachine, type SaveStatus } from "./saveStatus";

describe("save status", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  type Step = "saving" | "dirty" | "clean" | "reset";
  const apply = (m: SaveStatusMachine, step: Step) =>
    step === "saving" ? m.markSaving() : step === "dirty" ? m.reportDirty(true) : step === "clean" ? m.reportDirty(false) : m.resetStatus();

  it.each<[Step[], SaveStatus]>([
    [[], "idle"],
    [["clean"], "idle"],
    [["dirty"], "dirty"],
    [["dirty", "clean"], "saved"],
    [["dirty", "saving", "clean"], "saved"],
    [["saving", "dirty"], "dirty"],
    [["dirty", "saving", "clean", "clean"], "saved"],
    [["dirty", "reset"], "idle"],
  ])("%j ends %s", (steps, expected) => {
    const m = new SaveStatusMachine();
    steps.forEach((s) => apply(m, s));
    expect(m.status).toBe(expected);
  });

  it("a save that never reports back turns dirty after 20 s, and a later clean report saves", () => {
    const seen: SaveStatus[] = [];
    const m = new SaveStatusMachine((s) => seen.push(s));
    m.markSaving();
    vi.advanceTimersByTime(SAVE_STALL_MS - 1);
    expect(m.status).toBe("saving");
    vi.advanceTimersByTime(1);
    expect(m.status).toBe("dirty");
    m.reportDirty(false);
    expect(seen).toEqual(["saving", "dirty", "saved"]);
  });

  it.each<[string, Step]>([
    ["a clean report", "clean"],
    ["a reset", "reset"],
  ])("%s cancels the stall timer", (_, step) => {
    const m = new SaveStatusMachine();
    m.markSaving();
    apply(m, step);
    vi.advanceTimersByTime(SAVE_STALL_MS * 2);
    expect(m.status).not.toBe("dirty");
  });

  it("a new save restarts the stall time", () => {
    const m = new SaveStatusMachine();
    m.markSaving();
    vi.advanceTimersByTime(15_000);
    m.markSaving();
    vi.advanceTimersByTime(15_000);
    expect(m.status).toBe("saving");
    vi.advanceTimersByTime(5_000);
    expect(m.status).toBe("dirty");
  });
});
