// Replaces the field's selection by `text` the way typing would, so that a
// controlled input's owner sees the change: the value goes through the
// element's native setter, then a bubbling "input" event follows.
export function pasteIntoField(field: HTMLInputElement | HTMLTextAreaElement, text: string): void {
  if (text === "") return;
  const start = field.selectionStart ?? 0;
  const end = field.selectionEnd ?? 0;
  const value = field.value.slice(0, start) + text + field.value.slice(end);
  const proto = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  const setter = Object.getOwnPropertyDescriptor(proto, "value")?.set;
  if (setter) setter.call(field, value);
  else field.value = value;
  const caret = start + text.length;
  try {
    field.setSelectionRange(caret, caret);
  } catch {
    // some input types have no selection
  }
  field.dispatchEvent(new Event("input", { bubbles: true }));
}
