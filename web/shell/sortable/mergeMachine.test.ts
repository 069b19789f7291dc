import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { rankTargets } from "./collision";
import { MergeMachine, type Rect } from "./mergeMachine";
import { moveId } from "./moveId";

const rectB: Rect = { left: 200, top: 0, width: 100, height: 100 };
const rectC: Rect = { left: 400, top: 0, width: 100, height: 100 };

// Card "a" starts at (50, 50); "b" and "c" lie to its right.
function startDrag(opts: { merge?: boolean; alt?: boolean } = {}) {
  const machine = new MergeMachine(() => opts.merge ?? true);
  machine.setRects(new Map([["b", rectB], ["c", rectC]]));
  machine.start("a", { byPointer: true, alt: opts.alt ?? false, pointer: { x: 50, y: 50 } });
  return machine;
}

describe("merge by hovering", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("marks the target after a 350 ms dwell and then merges on drop", () => {
    const m = startDrag();
    m.over("b", { x: 200, y: 0 });
    expect(m.state).toEqual({ mergeTargetId: null, mergeHoverId: "b" });
    vi.advanceTimersByTime(349);
    expect(m.state.mergeTargetId).toBeNull();
    vi.advanceTimersByTime(1);
    expect(m.state.mergeTargetId).toBe("b");
    expect(m.drop("b", true)).toEqual({ kind: "merge", activeId: "a", targetId: "b" });
    expect(m.state).toEqual({ mergeTargetId: null, mergeHoverId: null });
  });

  it("moving more than 12 px while waiting restarts the wait", () => {
    const m = startDrag();
    m.over("b", { x: 200, y: 0 });
    vi.advanceTimersByTime(300);
    m.move({ x: 213, y: 0 });
    vi.advanceTimersByTime(300);
    expect(m.state.mergeTargetId).toBeNull();
    vi.advanceTimersByTime(50);
    expect(m.state.mergeTargetId).toBe("b");
  });

  it("12 px or less does not restart the wait", () => {
    const m = startDrag();
    m.over("b", { x: 200, y: 0 });
    vi.advanceTimersByTime(300);
    m.move({ x: 212, y: -12 });
    vi.advanceTimersByTime(50);
    expect(m.state.mergeTargetId).toBe("b");
  });

  it.each([
    ["inside the 10 px margin", { x: 259, y: 0 }, "b"],
    ["more than 10 px outside", { x: 261, y: 0 }, null],
  ])("after marking, moving %s keeps %s", (_, delta, expected) => {
    const m = startDrag();
    m.over("b", { x: 200, y: 0 });
    vi.advanceTimersByTime(350);
    // pointer = (50,50) + delta; the rectangle's right edge is 300, margin 10.
    m.move(delta);
    expect(m.state.mergeTargetId).toBe(expected);
    if (expected === null) {
      expect(m.state.mergeHoverId).toBeNull();
      expect(m.drop("b", true)).toEqual({ kind: "reorder", activeId: "a", overId: "b" });
    }
  });

  it("Alt marks at once; releasing it unmarks and starts a new wait", () => {
    const m = startDrag();
    m.over("b", { x: 200, y: 0 });
    m.altDown();
    expect(m.state.mergeTargetId).toBe("b");
    m.altUp();
    expect(m.state.mergeTargetId).toBeNull();
    vi.advanceTimersByTime(349);
    expect(m.state.mergeTargetId).toBeNull();
    vi.advanceTimersByTime(1);
    expect(m.state.mergeTargetId).toBe("b");
  });

  it("a drag that starts with Alt held marks the first candidate at once", () => {
    const m = startDrag({ alt: true });
    m.over("c", { x: 400, y: 0 });
    expect(m.state.mergeTargetId).toBe("c");
  });

  it("a new over id cancels the pending wait for the old one", () => {
    const m = startDrag();
    m.over("b", { x: 200, y: 0 });
    vi.advanceTimersByTime(200);
    m.over("c", { x: 400, y: 0 });
    vi.advanceTimersByTime(200);
    expect(m.state.mergeTargetId).toBeNull();
    vi.advanceTimersByTime(150);
    expect(m.state.mergeTargetId).toBe("c");
  });

  it("without merging, holding never marks and dropping reorders", () => {
    const m = startDrag({ merge: false });
    m.over("b", { x: 200, y: 0 });
    m.altDown();
    vi.advanceTimersByTime(1000);
    expect(m.state).toEqual({ mergeTargetId: null, mergeHoverId: null });
    expect(m.drop("b", false)).toEqual({ kind: "reorder", activeId: "a", overId: "b" });
  });

  it("a keyboard drag never merges", () => {
    const m = new MergeMachine(() => true);
    m.start("a", { byPointer: false, alt: false });
    m.over("b", { x: 0, y: 0 });
    vi.advanceTimersByTime(1000);
    expect(m.state.mergeTargetId).toBeNull();
  });

  it.each([
    ["over itself", "a", { kind: "none" }],
    ["over nothing", null, { kind: "none" }],
  ])("dropping %s does nothing", (_, over, expected) => {
    const m = startDrag();
    expect(m.drop(over, true)).toEqual(expected);
  });

  it("cancel clears everything and calls nothing", () => {
    const m = startDrag();
    m.over("b", { x: 200, y: 0 });
    vi.advanceTimersByTime(350);
    m.cancel();
    expect(m.state).toEqual({ mergeTargetId: null, mergeHoverId: null });
    expect(m.drop("b", true)).toEqual({ kind: "none" });
  });
});

describe("closest-centre ranking", () => {
  const cands = [
    { id: "b", rect: rectB },
    { id: "c", rect: rectC },
  ];
  it.each([
    ["inside a rectangle is distance 0", { x: 250, y: 50 }, null, "b"],
    ["nearest centre wins", { x: 360, y: 50 }, null, "c"],
    ["the current target stays within 12 px", { x: 355, y: 50 }, "b", "b"],
    ["a clearly closer target takes over", { x: 380, y: 50 }, "b", "c"],
  ])("%s", (_, point, current, first) => {
    expect(rankTargets(point, cands, current)[0].id).toBe(first);
  });
});

describe("moveId", () => {
  it.each([
    [["a", "b", "c", "d"], "a", "c", ["b", "c", "a", "d"]],
    [["a", "b", "c", "d"], "d", "b", ["a", "d", "b", "c"]],
    [["a", "b"], "a", "x", ["a", "b"]],
    [["a", "b"], "a", "a", ["a", "b"]],
    [[1, 2, 3], 3, 1, [3, 1, 2]],
  ])("%j: %s → %s", (ids, from, to, expected) => {
    expect(moveId(ids as Array<string | number>, from, to)).toEqual(expected);
  });
});
