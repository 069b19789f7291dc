export const OVERLAY_ROOT_ID = "overlay-root";

// The host element of every floating layer of the kit.
export function OverlayRoot() {
  return <div id={OVERLAY_ROOT_ID} className="pv-overlay-root" />;
}

export function getOverlayRoot(): HTMLElement {
  return document.getElementById(OVERLAY_ROOT_ID) ?? document.body;
}
