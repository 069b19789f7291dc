export const DEFAULT_SIDEBAR_WIDTH = 140;
export const SIDEBAR_MIN_WIDTH = 112;
export const SIDEBAR_MAX_WIDTH = 168;

// A finite number rounded to a whole pixel and held in range; anything else is the default.
export function clampSidebarWidth(x: unknown): number {
  if (typeof x !== "number" || !Number.isFinite(x)) return DEFAULT_SIDEBAR_WIDTH;
  return Math.min(SIDEBAR_MAX_WIDTH, Math.max(SIDEBAR_MIN_WIDTH, Math.round(x)));
}
