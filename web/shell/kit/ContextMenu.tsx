import { ChevronRight } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState, type MouseEvent as ReactMouseEvent, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { getOverlayRoot } from "../providers/OverlayRoot";
import { shortcutLabel } from "../platform/shortcutLabel";
import { adjustSubMenuPosition } from "./placement";
import { MENU, MENU_ITEM_BASE, cx } from "./styles";
import { useFadingMenu } from "./useFadingMenu";

export interface ContextMenuItem {
  label: string;
  onClick?: () => void;
  shortcut?: string;
  danger?: boolean;
  disabled?: boolean;
  separator?: boolean;
  children?: ContextMenuItem[];
}

const SUBMENU_CLOSE_MS = 200;

function ItemButton({ item, onChoose, onHover }: { item: ContextMenuItem; onChoose: () => void; onHover?: () => void }) {
  return (
    <button
      type="button"
      role="menuitem"
      disabled={item.disabled}
      className={cx(MENU_ITEM_BASE, item.disabled ? "pv-menu-item-disabled" : item.danger ? "pv-menu-item-danger" : "pv-menu-item")}
      onMouseEnter={onHover}
      onClick={() => {
        if (item.disabled) return;
        item.onClick?.();
        onChoose();
      }}
    >
      <span className="pv-menu-label">{item.label}</span>
      {item.shortcut && <span className="pv-menu-shortcut">{shortcutLabel(item.shortcut)}</span>}
    </button>
  );
}

function SubmenuEntry({ item, onChoose }: { item: ContextMenuItem; onChoose: () => void }) {
  const [open, setOpen] = useState(false);
  const [place, setPlace] = useState<{ x: number; y: number } | null>(null);
  const entryRef = useRef<HTMLDivElement>(null);
  const subRef = useRef<HTMLDivElement>(null);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const cancelClose = () => {
    if (closeTimer.current) clearTimeout(closeTimer.current);
    closeTimer.current = null;
  };
  const scheduleClose = () => {
    cancelClose();
    closeTimer.current = setTimeout(() => setOpen(false), SUBMENU_CLOSE_MS);
  };
  useEffect(() => cancelClose, []);
  useEffect(() => {
    if (!open) return;
    // Passing briefly outside both on the way into the submenu must not close it.
    const onMove = (event: MouseEvent) => {
      const r = subRef.current?.getBoundingClientRect();
      if (r && event.clientX >= r.left && event.clientX <= r.right && event.clientY >= r.top && event.clientY <= r.bottom) cancelClose();
    };
    document.addEventListener("mousemove", onMove);
    return () => document.removeEventListener("mousemove", onMove);
  }, [open]);
  useLayoutEffect(() => {
    if (!open || !entryRef.current) return;
    const sub = subRef.current?.getBoundingClientRect();
    const p = adjustSubMenuPosition(entryRef.current.getBoundingClientRect(), sub?.width ?? 140, sub?.height ?? 0);
    setPlace({ x: p.x, y: p.y });
  }, [open]);
  return (
    <div
      ref={entryRef}
      onMouseEnter={() => {
        cancelClose();
        setOpen(true);
      }}
      onMouseLeave={scheduleClose}
    >
      <button type="button" role="menuitem" aria-haspopup="menu" aria-expanded={open} className={cx(MENU_ITEM_BASE, "pv-menu-item")}>
        <span className="pv-menu-label">{item.label}</span>
        <ChevronRight size={12} className="pv-menu-chevron" />
      </button>
      {open &&
        createPortal(
          <div
            ref={subRef}
            role="menu"
            data-context-submenu=""
            className={cx(MENU, "pv-context-submenu")}
            style={{ left: place?.x ?? -9999, top: place?.y ?? -9999 }}
            onMouseEnter={cancelClose}
            onMouseLeave={scheduleClose}
          >
            <MenuEntries items={item.children ?? []} onChoose={onChoose} />
          </div>,
          getOverlayRoot(),
        )}
    </div>
  );
}

function MenuEntries({ items, onChoose }: { items: ContextMenuItem[]; onChoose: () => void }) {
  return (
    <>
      {items.map((item, i) =>
        item.separator ? (
          <div key={`sep-${i}`} role="separator" className="pv-menu-separator" />
        ) : item.children && item.children.length > 0 ? (
          <SubmenuEntry key={`${item.label}-${i}`} item={item} onChoose={onChoose} />
        ) : (
          <ItemButton key={`${item.label}-${i}`} item={item} onChoose={onChoose} />
        ),
      )}
    </>
  );
}

// The menu of rich areas: opens at the pointer instead of the web view's menu.
export function ContextMenu({ children, items }: { children: ReactNode; items: ContextMenuItem[] }) {
  const menuRef = useRef<HTMLDivElement>(null);
  const menu = useFadingMenu(menuRef, (target) => target instanceof Element && target.closest("[data-context-submenu]") !== null);
  const onContextMenu = (event: ReactMouseEvent) => {
    event.preventDefault();
    if (menu.isBlocked()) return;
    event.stopPropagation();
    menu.openAt(event.clientX, event.clientY);
  };
  return (
    <div className="pv-context-area" onContextMenu={onContextMenu}>
      {children}
      {menu.mounted &&
        createPortal(
          <div className="pv-layer">
            <div
              ref={menuRef}
              role="menu"
              className={cx(MENU, "pv-context-menu", menu.visible && "pv-visible")}
              style={{ left: menu.pos.x, top: menu.pos.y }}
            >
              <MenuEntries items={items} onChoose={menu.close} />
            </div>
          </div>,
          getOverlayRoot(),
        )}
    </div>
  );
}
