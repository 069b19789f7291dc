// Placement of floating menus: always at least 8 px inside the window.
const EDGE = 8;

export interface Viewport {
  width: number;
  height: number;
}

export interface RectLike {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

function windowSize(): Viewport {
  return { width: window.innerWidth, height: window.innerHeight };
}

export function adjustContextMenuPosition(x: number, y: number, w: number, h: number, view: Viewport = windowSize()) {
  let left = x;
  let top = y;
  if (left + w > view.width - EDGE) left = Math.max(EDGE, left - w);
  left = Math.max(EDGE, left);
  if (top + h > view.height - EDGE) top = Math.max(EDGE, top - h);
  top = Math.max(EDGE, top);
  return { x: left, y: top };
}

export function adjustSubMenuPosition(trigger: RectLike, w: number, h: number, view: Viewport = windowSize()) {
  let x = trigger.right + 4;
  if (x + w > view.width - EDGE) {
    x = trigger.left - w - 4;
    if (x < EDGE) x = EDGE;
  }
  let y = trigger.top;
  if (y + h > view.height - EDGE) y = Math.max(EDGE, view.height - h - EDGE);
  return { left: x - trigger.left, top: y - trigger.top, x, y };
}

export function adjustSuggestionPosition(anchor: RectLike, w: number, h: number, view: Viewport = windowSize()) {
  let x = anchor.left;
  if (x + w > view.width - EDGE) x = Math.max(EDGE, view.width - w - EDGE);
  x = Math.max(EDGE, x);
  let y = anchor.bottom + 4;
  if (y + h > view.height - EDGE) {
    const above = anchor.top - h - 4;
    y = above >= EDGE ? above : Math.max(EDGE, view.height - h - EDGE);
  }
  y = Math.max(EDGE, y);
  return { x, y };
}
