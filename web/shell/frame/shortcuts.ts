import { isInsideRichTextArea } from "../platform/editableTarget";

export type FrameShortcut = "save" | "search" | "find" | "cover";

interface KeyInput {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

// Which frame shortcut a key-down is; Ctrl on Windows and Linux, Cmd on macOS.
export function frameShortcut(event: KeyInput, mac: boolean): FrameShortcut | null {
  if (event.altKey) return null;
  if (!(mac ? event.metaKey : event.ctrlKey)) return null;
  const key = event.key.toLowerCase();
  if (key === "s") return "save";
  if (key === "k") return event.shiftKey ? "cover" : "search";
  if (key === "f") return "find";
  return null;
}

function insideEditable(node: EventTarget | null): boolean {
  if (!(node instanceof Element)) return false;
  return isInsideRichTextArea(node) || node.closest('[contenteditable="true"]') !== null;
}

// Ctrl+F moves the focus to the search box only outside editors.
export function findMovesFocus(target: EventTarget | null, focused: Element | null): boolean {
  return !insideEditable(target) && !insideEditable(focused);
}
