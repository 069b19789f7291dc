// The rich-text editor marks its editing area with this attribute (its view
// root also carries the ProseMirror class).
export const RICH_TEXT_AREA_SELECTOR = "[data-rich-text-area], .ProseMirror";

const NON_TEXT_INPUTS = new Set(["radio", "checkbox", "button", "submit", "reset", "file", "image", "range", "color"]);

export function isTextInput(el: Element): el is HTMLInputElement {
  return el instanceof HTMLInputElement && !NON_TEXT_INPUTS.has((el.getAttribute("type") ?? "text").toLowerCase());
}

// Input of a text-like type, a text area, or a content-editable element.
export function isEditableTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target instanceof HTMLInputElement) return isTextInput(target);
  if (target instanceof HTMLTextAreaElement) return true;
  return target.isContentEditable || target.getAttribute("contenteditable") === "true" || target.getAttribute("contenteditable") === "";
}

export function isInsideRichTextArea(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest(RICH_TEXT_AREA_SELECTOR) !== null;
}

// The editable element a touch selection bar acts on: the focused element when
// it is editable, else the nearest editable ancestor of the selection's anchor.
export function currentEditableTarget(): HTMLElement | null {
  const focused = document.activeElement;
  if (focused instanceof HTMLElement && isEditableTarget(focused)) return focused;
  let node: Node | null = document.getSelection()?.anchorNode ?? null;
  while (node) {
    if (node instanceof HTMLElement && isEditableTarget(node)) return node;
    node = node.parentNode;
  }
  return null;
}

// Whether a text field's selection, or else the document selection, is collapsed.
export function isSelectionCollapsed(el: Element | null): boolean {
  if (el instanceof HTMLTextAreaElement || (el instanceof HTMLInputElement && isTextInput(el))) {
    return (el.selectionStart ?? 0) === (el.selectionEnd ?? 0);
  }
  return document.getSelection()?.isCollapsed ?? true;
}

// Whether the element is the rich-text editor's root or lies inside it.
export function isInEditorRoot(el: Element | null): boolean {
  return isInsideRichTextArea(el);
}
