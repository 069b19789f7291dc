// The dwell-to-merge logic of a sortable drag, apart from the drag library so
// it can be driven step by step.

export type Id = string | number;

export interface Point {
  x: number;
  y: number;
}

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface MergeView {
  mergeTargetId: string | null;
  mergeHoverId: string | null;
}

export type DropOutcome =
  | { kind: "merge"; activeId: string; targetId: string }
  | { kind: "reorder"; activeId: string; overId: string }
  | { kind: "none" };

export const DWELL_MS = 350;
export const RESTART_PX = 12;
export const LEAVE_PX = 10;

const key = (id: Id | null | undefined): string | null => (id === null || id === undefined ? null : String(id));

function within(point: Point | null, rect: Rect | null, margin: number): boolean {
  if (!point || !rect) return true;
  return (
    point.x >= rect.left - margin &&
    point.x <= rect.left + rect.width + margin &&
    point.y >= rect.top - margin &&
    point.y <= rect.top + rect.height + margin
  );
}

export class MergeMachine {
  private activeId: string | null = null;
  private byPointer = false;
  private alt = false;
  private overId: string | null = null;
  private startPointer: Point | null = null;
  private pointer: Point | null = null;
  private dwellStart: Point | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private candidateRect: Rect | null = null;
  private rects = new Map<string, Rect>();
  private view: MergeView = { mergeTargetId: null, mergeHoverId: null };

  constructor(
    private readonly mergeEnabled: () => boolean,
    private readonly onView: (view: MergeView) => void = () => {},
  ) {}

  get state(): MergeView {
    return this.view;
  }

  // Target rectangles from the latest collision pass.
  setRects(rects: Map<string, Rect>): void {
    this.rects = rects;
  }

  start(activeId: Id, options: { byPointer: boolean; alt: boolean; pointer?: Point | null }): void {
    this.resetAll();
    this.byPointer = options.byPointer;
    this.alt = options.alt;
    this.activeId = key(activeId);
    if (options.byPointer && options.pointer) {
      this.startPointer = { ...options.pointer };
      this.pointer = { ...options.pointer };
    }
  }

  over(overId: Id | null, delta: Point): void {
    if (!this.mergeEnabled() || !this.byPointer) return;
    const next = key(overId);
    if (next === this.overId) return;
    this.updatePointer(delta);
    this.overId = next;
    this.dwellStart = null;
    this.candidateRect = null;
    this.clearTimer();
    const candidate = next !== null && next !== this.activeId ? next : null;
    this.setView({ mergeTargetId: null, mergeHoverId: candidate });
    if (candidate === null) return;
    if (this.alt) this.setView({ mergeTargetId: candidate, mergeHoverId: candidate });
    else this.dwell(candidate, delta);
  }

  move(delta: Point): void {
    if (!this.mergeEnabled()) return;
    this.updatePointer(delta);
    if (this.view.mergeTargetId !== null && !this.alt) {
      if (this.candidateRect && within(this.pointer, this.candidateRect, LEAVE_PX)) return;
      this.clearMerge();
      return;
    }
    if (this.alt) return;
    if (this.timer && this.overId !== null && this.dwellStart) {
      if (Math.abs(delta.x - this.dwellStart.x) > RESTART_PX || Math.abs(delta.y - this.dwellStart.y) > RESTART_PX) {
        this.dwell(this.overId, delta);
      }
    }
  }

  altDown(): void {
    if (!this.mergeEnabled() || this.activeId === null || this.alt) return;
    this.alt = true;
    this.clearTimer();
    if (this.overId !== null && this.overId !== this.activeId) {
      this.setView({ mergeTargetId: this.overId, mergeHoverId: this.view.mergeHoverId });
    }
  }

  altUp(): void {
    if (!this.mergeEnabled() || this.activeId === null || !this.alt) return;
    this.alt = false;
    this.setView({ mergeTargetId: null, mergeHoverId: this.view.mergeHoverId });
    if (this.overId !== null && this.overId !== this.activeId) this.dwell(this.overId, this.dwellStart ?? { x: 0, y: 0 });
  }

  drop(overId: Id | null, hasMerge: boolean): DropOutcome {
    const activeId = this.activeId;
    const target = this.view.mergeTargetId;
    this.resetAll();
    const over = key(overId);
    if (activeId === null) return { kind: "none" };
    if (target !== null && target !== activeId && hasMerge) return { kind: "merge", activeId, targetId: target };
    if (over !== null && over !== activeId) return { kind: "reorder", activeId, overId: over };
    return { kind: "none" };
  }

  cancel(): void {
    this.resetAll();
  }

  private dwell(candidate: string, movement: Point): void {
    this.clearTimer();
    this.dwellStart = { ...movement };
    this.candidateRect = this.rects.get(candidate) ?? null;
    this.timer = setTimeout(() => {
      this.timer = null;
      if (this.overId === candidate && within(this.pointer, this.candidateRect, LEAVE_PX)) {
        this.setView({ mergeTargetId: candidate, mergeHoverId: this.view.mergeHoverId });
      }
    }, DWELL_MS);
  }

  private updatePointer(delta: Point): void {
    if (this.startPointer) this.pointer = { x: this.startPointer.x + delta.x, y: this.startPointer.y + delta.y };
  }

  private clearMerge(): void {
    this.clearTimer();
    this.overId = null;
    this.dwellStart = null;
    this.candidateRect = null;
    this.setView({ mergeTargetId: null, mergeHoverId: null });
  }

  private resetAll(): void {
    this.clearMerge();
    this.activeId = null;
    this.byPointer = false;
    this.alt = false;
    this.startPointer = null;
    this.pointer = null;
  }

  private clearTimer(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
  }

  private setView(view: MergeView): void {
    if (view.mergeTargetId === this.view.mergeTargetId && view.mergeHoverId === this.view.mergeHoverId) return;
    this.view = view;
    this.onView(view);
  }
}
