import { createContext, useCallback, useContext, useEffect, useMemo, useRef, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { toast } from "sonner";
import { readClipboardText } from "../platform/clipboard";
import { isEditableTarget, isInsideRichTextArea, isSelectionCollapsed } from "../platform/editableTarget";
import { shortcutLabel } from "../platform/shortcutLabel";
import { getOverlayRoot } from "../providers/OverlayRoot";
import { MENU, MENU_ITEM, cx } from "../kit/styles";
import { useFadingMenu } from "../kit/useFadingMenu";
import { pasteIntoField } from "./pasteIntoField";

interface TextFieldMenuValue {
  openMenuAt: (element: HTMLElement, at: { x: number; y: number }) => void;
}

const TextFieldMenuContext = createContext<TextFieldMenuValue>({ openMenuAt: () => {} });

export function useTextFieldMenu(): TextFieldMenuValue {
  return useContext(TextFieldMenuContext);
}

type Field = HTMLInputElement | HTMLTextAreaElement;
const isField = (el: HTMLElement | null): el is Field => el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement;

function documentCommand(command: "cut" | "copy" | "selectAll"): void {
  try {
    document.execCommand(command);
  } catch {
    // refused by the web view
  }
}

// The cut/copy/paste/select-all menu of plain text fields.
export function TextFieldMenuProvider({ children }: { children: ReactNode }) {
  const menuRef = useRef<HTMLDivElement>(null);
  const targetRef = useRef<HTMLElement | null>(null);
  const menu = useFadingMenu(menuRef);
  const { openAt, isBlocked, close } = menu;

  const openMenuAt = useCallback(
    (element: HTMLElement, at: { x: number; y: number }) => {
      targetRef.current = element;
      element.focus();
      openAt(at.x, at.y);
    },
    [openAt],
  );

  useEffect(() => {
    const onContextMenu = (event: MouseEvent) => {
      if (isBlocked()) {
        event.preventDefault();
        return;
      }
      const target = event.target;
      if (isInsideRichTextArea(target)) return;
      event.preventDefault();
      if (isEditableTarget(target)) openMenuAt(target as HTMLElement, { x: event.clientX, y: event.clientY });
    };
    // WebKitGTK moves the caret under a right press even inside a selection,
    // which would leave cut and copy nothing to act on: keep the selection.
    const onMouseDown = (event: MouseEvent) => {
      const target = event.target;
      if (event.button !== 2 || !isEditableTarget(target) || isInsideRichTextArea(target)) return;
      const focused = document.activeElement;
      if (focused?.contains(target as Node) && !isSelectionCollapsed(target as Element)) event.preventDefault();
    };
    document.addEventListener("contextmenu", onContextMenu);
    document.addEventListener("mousedown", onMouseDown, true);
    return () => {
      document.removeEventListener("contextmenu", onContextMenu);
      document.removeEventListener("mousedown", onMouseDown, true);
    };
  }, [isBlocked, openMenuAt]);

  const run = (action: () => void | Promise<void>) => async () => {
    try {
      await action();
    } finally {
      close();
    }
  };

  const cutOrCopy = (command: "cut" | "copy") => () => {
    const el = targetRef.current;
    if (isField(el)) el.focus();
    documentCommand(command);
  };

  const paste = async () => {
    const el = targetRef.current;
    if (!isField(el)) return;
    el.focus();
    const text = await readClipboardText();
    if (text === null) {
      toast("读不到剪贴板", { description: "可以直接用 Ctrl+V 粘贴" });
      return;
    }
    pasteIntoField(el, text);
  };

  const selectAll = () => {
    const el = targetRef.current;
    if (isField(el)) el.select();
    else documentCommand("selectAll");
  };

  const value = useMemo(() => ({ openMenuAt }), [openMenuAt]);
  const entries: Array<[string, string, () => void | Promise<void>] | null> = [
    ["剪切", "Ctrl+X", cutOrCopy("cut")],
    ["复制", "Ctrl+C", cutOrCopy("copy")],
    ["粘贴", "Ctrl+V", paste],
    null,
    ["全选", "Ctrl+A", selectAll],
  ];
  return (
    <TextFieldMenuContext.Provider value={value}>
      {children}
      {menu.mounted &&
        createPortal(
          <div className="pv-layer">
            <div
              ref={menuRef}
              role="menu"
              aria-label="文本菜单"
              className={cx(MENU, "pv-context-menu", menu.visible && "pv-visible")}
              style={{ left: menu.pos.x, top: menu.pos.y }}
              onMouseDown={(e) => e.preventDefault()}
            >
              {entries.map((entry, i) =>
                entry === null ? (
                  <div key={`sep-${i}`} role="separator" className="pv-menu-separator" />
                ) : (
                  <button key={entry[0]} type="button" role="menuitem" className={MENU_ITEM} onClick={() => void run(entry[2])()}>
                    <span className="pv-menu-label">{entry[0]}</span>
                    <span className="pv-menu-shortcut">{shortcutLabel(entry[1])}</span>
                  </button>
                ),
              )}
            </div>
          </div>,
          getOverlayRoot(),
        )}
    </TextFieldMenuContext.Provider>
  );
}
