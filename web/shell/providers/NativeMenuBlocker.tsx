import { useEffect } from "react";
import { isEditableTarget, isInsideRichTextArea } from "../platform/editableTarget";

// Whether the web view's own context menu may open for this target.
export function letContextMenuThrough(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return isInsideRichTextArea(target) || isEditableTarget(target);
}

export function NativeMenuBlocker() {
  useEffect(() => {
    const onContextMenu = (event: MouseEvent) => {
      if (!letContextMenuThrough(event.target)) event.preventDefault();
    };
    document.addEventListener("contextmenu", onContextMenu);
    return () => document.removeEventListener("contextmenu", onContextMenu);
  }, []);
  return null;
}
