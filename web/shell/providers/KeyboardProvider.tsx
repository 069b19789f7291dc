import { createContext, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";

interface KeyboardValue {
  visible: boolean;
  viewportHeight: number;
}

const KeyboardContext = createContext<KeyboardValue>({ visible: false, viewportHeight: 0 });

function focusedField(): HTMLElement | null {
  const el = document.activeElement;
  return el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement || el instanceof HTMLSelectElement ? el : null;
}

// Scrolls the nearest `section-fade` ancestor so the field is not hidden.
export function revealElement(el: HTMLElement): void {
  const overhang = el.getBoundingClientRect().bottom - document.documentElement.clientHeight;
  if (overhang <= 0) return;
  const scroller = el.closest(".section-fade");
  if (scroller instanceof HTMLElement) scroller.scrollTop += overhang + 48;
}

export function KeyboardProvider({ children }: { children: ReactNode }) {
  const [state, setState] = useState<KeyboardValue>({ visible: false, viewportHeight: 0 });
  const current = useRef(state);
  current.current = state;

  useEffect(() => {
    const viewport = window.visualViewport;
    let frame = 0;
    const measure = () => {
      frame = 0;
      if (!viewport) return;
      const height = Math.max(0, window.innerHeight - viewport.height);
      if (height !== current.current.viewportHeight) setState({ viewportHeight: height, visible: height > 0 });
      const field = focusedField();
      if (field) revealElement(field);
    };
    const onResize = () => {
      if (!frame) frame = requestAnimationFrame(measure);
    };
    const timers = new Set<ReturnType<typeof setTimeout>>();
    const onFocusIn = () => {
      const t = setTimeout(() => {
        timers.delete(t);
        const field = focusedField();
        if (field) revealElement(field);
      }, 180);
      timers.add(t);
    };
    viewport?.addEventListener("resize", onResize);
    document.addEventListener("focusin", onFocusIn);
    return () => {
      viewport?.removeEventListener("resize", onResize);
      document.removeEventListener("focusin", onFocusIn);
      if (frame) cancelAnimationFrame(frame);
      timers.forEach(clearTimeout);
    };
  }, []);

  useEffect(() => {
    if (!state.visible) return;
    const t = setTimeout(() => {
      const field = focusedField();
      if (field) revealElement(field);
    }, 30);
    return () => clearTimeout(t);
  }, [state.visible]);

  const value = useMemo(() => state, [state]);
  return <KeyboardContext.Provider value={value}>{children}</KeyboardContext.Provider>;
}

export function useKeyboard(): KeyboardValue {
  return useContext(KeyboardContext);
}
