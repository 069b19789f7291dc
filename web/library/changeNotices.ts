// Window events that announce library changes to the pages.

export const DATA_UPDATED_EVENT = "data-updated";
export const PENDING_CHANGED_EVENT = "pending-changed";
const COALESCE_MS = 250;

let timer: ReturnType<typeof setTimeout> | null = null;

/** One "data-updated" 250 ms after the first call of a burst. */
export function notifyDataUpdated(): void {
  if (timer !== null || typeof window === "undefined") return;
  timer = setTimeout(() => {
    timer = null;
    window.dispatchEvent(new window.Event(DATA_UPDATED_EVENT));
  }, COALESCE_MS);
}

export function notifyPendingChanged(): void {
  if (typeof window === "undefined") return;
  window.dispatchEvent(new window.Event(PENDING_CHANGED_EVENT));
}
