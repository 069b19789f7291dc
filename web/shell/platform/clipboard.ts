// Clipboard text through the web view's own clipboard interface. The shell's
// clipboard facility refuses the page by design, so it is not asked.
export async function readClipboardText(): Promise<string | null> {
  try {
    const clipboard = typeof navigator === "undefined" ? undefined : navigator.clipboard;
    if (!clipboard?.readText) return null;
    const text: unknown = await clipboard.readText();
    return typeof text === "string" ? text : null;
  } catch {
    return null;
  }
}

// For the touch selection bar: the clipboard, else what the user types into a prompt.
export async function readClipboardForPaste(): Promise<string | null> {
  const text = await readClipboardText();
  if (text !== null) return text;
  try {
    return window.prompt("Paste text here");
  } catch {
    return null;
  }
}
