import { readClipboardText } from "../platform/clipboard";
import type { ActiveEditorHandle } from "../providers/ActiveEditorProvider";

// Pastes clipboard text into the rich-text editor; the editor module supplies
// the real insertion when it lands.
export async function pasteIntoEditor(editor: ActiveEditorHandle & { insertText?: (text: string) => void }): Promise<void> {
  const text = await readClipboardText();
  if (text) editor.insertText?.(text);
}
