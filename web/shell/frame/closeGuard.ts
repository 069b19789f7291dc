import { destroyWindow, onCloseRequested } from "../platform/windowFacility";

// Work that must finish before the window may close: an editor's unsaved form,
// pending body drafts, the folder write queue. Guards run in ascending stage
// order (editors first, the folder queue last) so later stages see the
// earlier stages' writes.
export interface CloseGuard {
  stage: number;
  isPending: () => boolean;
  flush: () => Promise<void>;
}

export const CLOSE_STAGE_EDITOR = 0;
export const CLOSE_STAGE_DRAFTS = 10;
export const CLOSE_STAGE_FOLDER = 20;

const guards = new Set<CloseGuard>();

export function registerCloseGuard(guard: CloseGuard): () => void {
  guards.add(guard);
  return () => {
    guards.delete(guard);
  };
}

// Runs every guard that has pending work, stage by stage; answers whether all
// of them finished without a failure.
export async function flushBeforeClose(): Promise<boolean> {
  let ok = true;
  const ordered = [...guards].sort((a, b) => a.stage - b.stage);
  for (const guard of ordered) {
    if (!guards.has(guard)) continue;
    try {
      if (guard.isPending()) await guard.flush();
    } catch (error) {
      ok = false;
      console.error("[close] saving before closing failed:", error);
    }
  }
  return ok;
}

export function hasPendingCloseWork(): boolean {
  return [...guards].some((g) => {
    try {
      return g.isPending();
    } catch {
      return true;
    }
  });
}

// Holds a close request while work is pending, saves, then closes. When a
// save fails the window stays open, since closing would lose the edit (the
// failing module shows its own notice); the user's next close request after
// that failure closes without asking again, so the window can always be closed.
export function installCloseHandler(close: () => Promise<unknown> = destroyWindow): () => void {
  let closing = false;
  let failed = false;
  return onCloseRequested((event) => {
    if (closing) {
      event.preventDefault?.();
      return;
    }
    if (failed || !hasPendingCloseWork()) return;
    event.preventDefault?.();
    closing = true;
    void flushBeforeClose()
      .then((ok) => {
        failed = !ok;
        return ok ? close() : undefined;
      })
      .catch((error: unknown) => console.error("[close] closing failed:", error))
      .finally(() => {
        closing = false;
      });
  });
}
