import { useEffect, useRef } from "react";

export const MENU_HOVER_SWITCH_MS = 10;

function triggerAt(x: number, y: number): string | null {
  for (const el of document.querySelectorAll<HTMLElement>("[data-menu-trigger]")) {
    const r = el.getBoundingClientRect();
    if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return el.getAttribute("data-menu-trigger");
  }
  return null;
}

// While a menu is open, resting the pointer on another menu's trigger opens
// that menu 10 ms later; each new schedule replaces the pending one.
export function useMenuHoverSwitch(openMenu: string | null, switchTo: (menu: string) => void): void {
  const switchRef = useRef(switchTo);
  switchRef.current = switchTo;
  useEffect(() => {
    if (openMenu === null) return;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const onMove = (event: MouseEvent) => {
      const menu = triggerAt(event.clientX, event.clientY);
      if (menu === null || menu === openMenu) return;
      if (timer) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = null;
        switchRef.current(menu);
      }, MENU_HOVER_SWITCH_MS);
    };
    document.addEventListener("mousemove", onMove);
    return () => {
      document.removeEventListener("mousemove", onMove);
      if (timer) clearTimeout(timer);
    };
  }, [openMenu]);
}
