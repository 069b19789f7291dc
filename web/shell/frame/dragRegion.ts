import { internalToggleMaximizeWindow, startDraggingWindow } from "../platform/windowFacility";

export const DRAG_REGION_ATTR = "data-drag-region";

// A press on the empty part of a marked element moves the window; a double
// click maximises or restores it. Presses on its buttons and inputs are theirs.
export function installDragRegion(): () => void {
  const onMouseDown = (event: MouseEvent) => {
    if (event.button !== 0) return;
    const target = event.target;
    if (!(target instanceof Element) || !target.hasAttribute(DRAG_REGION_ATTR)) return;
    if (event.detail === 2) {
      internalToggleMaximizeWindow().catch(() => {});
      return;
    }
    event.preventDefault();
    startDraggingWindow().catch(() => {});
  };
  document.addEventListener("mousedown", onMouseDown);
  return () => document.removeEventListener("mousedown", onMouseDown);
}
