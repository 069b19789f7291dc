import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { TextFieldMenuProvider } from "./TextFieldMenuProvider";

const menu = () => screen.queryByRole("menu", { name: "文本菜单" });

describe("text-field menu and selection drags", () => {
  afterEach(() => vi.useRealTimers());

  it("a drag that selects text closes the menu at once and ignores context menus for 300 ms", () => {
    vi.useFakeTimers({ toFake: ["Date", "setTimeout", "clearTimeout"] });
    render(
      <TextFieldMenuProvider>
        <div contentEditable suppressContentEditableWarning data-testid="note">
          一段可以编辑的文字
        </div>
      </TextFieldMenuProvider>,
    );
    const note = screen.getByTestId("note");
    fireEvent.contextMenu(note, { clientX: 20, clientY: 20 });
    expect(menu()).not.toBeNull();

    act(() => vi.advanceTimersByTime(150));
    const range = document.createRange();
    range.setStart(note.firstChild!, 0);
    range.setEnd(note.firstChild!, 3);
    document.getSelection()!.removeAllRanges();
    document.getSelection()!.addRange(range);
    act(() => {
      document.dispatchEvent(new Event("selectionchange"));
    });
    expect(menu()).toBeNull();

    act(() => vi.advanceTimersByTime(299));
    expect(fireEvent.contextMenu(note, { clientX: 20, clientY: 20 })).toBe(false);
    expect(menu()).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    fireEvent.contextMenu(note, { clientX: 20, clientY: 20 });
    expect(menu()).not.toBeNull();
  });

  it("a selection change within 100 ms of opening is ignored", () => {
    vi.useFakeTimers({ toFake: ["Date", "setTimeout", "clearTimeout"] });
    render(
      <TextFieldMenuProvider>
        <div contentEditable suppressContentEditableWarning data-testid="note">
          文字
        </div>
      </TextFieldMenuProvider>,
    );
    const note = screen.getByTestId("note");
    fireEvent.contextMenu(note);
    const range = document.createRange();
    range.selectNodeContents(note);
    document.getSelection()!.removeAllRanges();
    document.getSelection()!.addRange(range);
    act(() => {
      document.dispatchEvent(new Event("selectionchange"));
    });
    expect(menu()).not.toBeNull();
  });

  it("a right press on a focused field keeps its selection; other presses keep their default", () => {
    render(
      <TextFieldMenuProvider>
        <input data-testid="field" defaultValue="hello" />
      </TextFieldMenuProvider>,
    );
    const field = screen.getByTestId("field") as HTMLInputElement;
    field.focus();
    field.setSelectionRange(0, 5);
    expect(fireEvent.mouseDown(field, { button: 2 })).toBe(false);
    expect(fireEvent.mouseDown(field, { button: 0 })).toBe(true);
    field.setSelectionRange(2, 2);
    expect(fireEvent.mouseDown(field, { button: 2 })).toBe(true);
  });
});
