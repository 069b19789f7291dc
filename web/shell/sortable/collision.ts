import type { Point, Rect } from "./mergeMachine";

export const STICKY_PX = 12;

export interface Candidate {
  id: string;
  rect: Rect;
}

function distance(point: Point, rect: Rect): number {
  if (point.x >= rect.left && point.x <= rect.left + rect.width && point.y >= rect.top && point.y <= rect.top + rect.height) return 0;
  const cx = rect.left + rect.width / 2;
  const cy = rect.top + rect.height / 2;
  return Math.hypot(point.x - cx, point.y - cy);
}

// Nearest target first; the current target keeps its place unless another is
// more than 12 px closer.
export function rankTargets(point: Point, candidates: Candidate[], currentOver: string | null): Array<{ id: string; distance: number }> {
  const ranked = candidates.map((c) => ({ id: c.id, distance: distance(point, c.rect) })).sort((a, b) => a.distance - b.distance);
  if (currentOver !== null && ranked.length > 1) {
    const i = ranked.findIndex((r) => r.id === currentOver);
    if (i > 0 && ranked[i].distance - ranked[0].distance <= STICKY_PX) {
      const [sticky] = ranked.splice(i, 1);
      ranked.unshift(sticky);
    }
  }
  return ranked;
}
