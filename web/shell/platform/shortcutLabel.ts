import { isMacOS } from "./environment";

const MAC_SYMBOLS: Record<string, string> = { ctrl: "⌘", cmd: "⌘", meta: "⌘", shift: "⇧", alt: "⌥", option: "⌥" };

// Shortcut text as shown in menus: symbols on macOS, unchanged elsewhere.
export function shortcutLabel(text: string, mac: boolean = isMacOS()): string {
  if (!mac) return text;
  return text
    .split("+")
    .map((part) => {
      const trimmed = part.trim();
      return MAC_SYMBOLS[trimmed.toLowerCase()] ?? trimmed;
    })
    .join("");
}
