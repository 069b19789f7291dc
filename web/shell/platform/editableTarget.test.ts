import { describe, expect, it } from "vitest";
import { currentEditableTarget, isInEditorRoot, isSelectionCollapsed } from "./editableTarget";

describe("touch selection helpers", () => {
  it("finds the focused field first, else the editable ancestor of the selection", () => {
    document.body.innerHTML = '<input id="f" value="abc"><div contenteditable="true" id="e"><p id="p">文字</p></div>';
    const field = document.getElementById("f") as HTMLInputElement;
    field.focus();
    expect(currentEditableTarget()).toBe(field);
    field.blur();
    const p = document.getElementById("p")!;
    document.getSelection()!.collapse(p.firstChild, 1);
    expect(currentEditableTarget()?.id).toBe("e");
  });

  it("reads collapse from the field's own selection", () => {
    document.body.innerHTML = '<input id="f" value="abcdef">';
    const field = document.getElementById("f") as HTMLInputElement;
    field.setSelectionRange(1, 1);
    expect(isSelectionCollapsed(field)).toBe(true);
    field.setSelectionRange(1, 4);
    expect(isSelectionCollapsed(field)).toBe(false);
  });

  it("knows the editor's root and what lies inside it", () => {
    document.body.innerHTML = '<div data-rich-text-area id="r"><p id="in">x</p></div><p id="out">y</p>';
    expect(isInEditorRoot(document.getElementById("r"))).toBe(true);
    expect(isInEditorRoot(document.getElementById("in"))).toBe(true);
    expect(isInEditorRoot(document.getElementById("out"))).toBe(false);
  });
});
