import { useCallback, useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";
import { adjustContextMenuPosition } from "./placement";

export const MENU_FADE_MS = 150;
const SELECTION_GRACE_MS = 100;
const BLOCK_AFTER_DRAG_MS = 300;

interface SelectionRange {
  startContainer: Node;
  startOffset: number;
  endContainer: Node;
  endOffset: number;
}

function currentRange(): SelectionRange | null {
  const sel = document.getSelection();
  if (!sel || sel.rangeCount === 0) return null;
  const r = sel.getRangeAt(0);
  return { startContainer: r.startContainer, startOffset: r.startOffset, endContainer: r.endContainer, endOffset: r.endOffset };
}

function sameRange(a: SelectionRange, b: SelectionRange): boolean {
  return a.startContainer === b.startContainer && a.startOffset === b.startOffset && a.endContainer === b.endContainer && a.endOffset === b.endOffset;
}

// Open/close, fade, clamping and the "a drag that selects text closes the
// menu" rule shared by the context menus.
export function useFadingMenu(menuRef: RefObject<HTMLElement | null>, isInside: (target: Node) => boolean = () => false) {
  const [mounted, setMounted] = useState(false);
  const [visible, setVisible] = useState(false);
  const [at, setAt] = useState({ x: 0, y: 0 });
  const [pos, setPos] = useState({ x: 0, y: 0 });
  const blockUntil = useRef(0);
  const openedAt = useRef(0);
  const range = useRef<SelectionRange | null>(null);
  const unmountTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const inside = useRef(isInside);
  inside.current = isInside;

  const cancelUnmount = () => {
    if (unmountTimer.current) clearTimeout(unmountTimer.current);
    unmountTimer.current = null;
  };

  const isBlocked = useCallback(() => Date.now() < blockUntil.current, []);

  const openAt = useCallback((x: number, y: number) => {
    cancelUnmount();
    setAt({ x, y });
    setPos({ x, y });
    setVisible(false);
    setMounted(true);
    range.current = currentRange();
    openedAt.current = Date.now();
  }, []);

  const close = useCallback(() => {
    setVisible(false);
    cancelUnmount();
    unmountTimer.current = setTimeout(() => {
      unmountTimer.current = null;
      setMounted(false);
    }, MENU_FADE_MS);
  }, []);

  const removeNow = useCallback(() => {
    cancelUnmount();
    setVisible(false);
    setMounted(false);
  }, []);

  useLayoutEffect(() => {
    if (!mounted) return;
    const el = menuRef.current;
    const rect = el?.getBoundingClientRect();
    setPos(adjustContextMenuPosition(at.x, at.y, rect?.width ?? 0, rect?.height ?? 0));
    setVisible(true);
  }, [mounted, at, menuRef]);

  useEffect(() => {
    if (!mounted) return;
    const onPointerDown = (event: Event) => {
      const target = event.target;
      if (target instanceof Node && (menuRef.current?.contains(target) || inside.current(target))) return;
      close();
    };
    const onSelectionChange = () => {
      if (Date.now() - openedAt.current <= SELECTION_GRACE_MS || !range.current) return;
      const sel = document.getSelection();
      const now = currentRange();
      if (!sel || sel.isCollapsed || !now || sameRange(now, range.current)) return;
      if (blockUntil.current <= Date.now()) blockUntil.current = Date.now() + BLOCK_AFTER_DRAG_MS;
      removeNow();
    };
    document.addEventListener("pointerdown", onPointerDown, true);
    document.addEventListener("selectionchange", onSelectionChange);
    return () => {
      document.removeEventListener("pointerdown", onPointerDown, true);
      document.removeEventListener("selectionchange", onSelectionChange);
    };
  }, [mounted, close, removeNow, menuRef]);

  useEffect(() => cancelUnmount, []);

  return { mounted, visible, pos, openAt, close, isBlocked };
}
