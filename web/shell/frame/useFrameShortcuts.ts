import { useEffect, useRef } from "react";
import { isMacOS } from "../platform/environment";
import { useFrameActions } from "../seams/frameActions";
import { findMovesFocus, frameShortcut } from "./shortcuts";

export function useFrameShortcuts(saveAll: () => Promise<void>): void {
  const actions = useFrameActions();
  const latest = useRef({ actions, saveAll });
  latest.current = { actions, saveAll };
  useEffect(() => {
    const mac = isMacOS();
    const onKeyDown = (event: KeyboardEvent) => {
      const shortcut = frameShortcut(event, mac);
      if (!shortcut) return;
      const { actions: a, saveAll: save } = latest.current;
      if (shortcut === "save") {
        event.preventDefault();
        void save();
        return;
      }
      if (shortcut === "find") {
        event.preventDefault();
        if (findMovesFocus(event.target, document.activeElement)) a.focusSearch?.();
        return;
      }
      if (shortcut === "cover") a.toggleCoverTuning?.();
      event.preventDefault();
      a.focusSearch?.();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);
}
