import type { ReactNode } from "react";
import { MENU_ITEM, cx } from "./styles";
import { MenuSurface } from "./MenuSurface";

export interface MediaContextMenuItem {
  label: string;
  icon?: ReactNode;
  danger?: boolean;
  onSelect: () => void;
}

export function MediaContextMenu({ at, items, onClose }: { at: { x: number; y: number }; items: MediaContextMenuItem[]; onClose: () => void }) {
  return (
    <MenuSurface at={at} onClose={onClose} style={{ minWidth: 128 }}>
      {items.map((item) => (
        <button
          key={item.label}
          type="button"
          role="menuitem"
          className={cx(MENU_ITEM, item.danger && "pv-menu-item-danger")}
          onClick={() => {
            onClose();
            item.onSelect();
          }}
        >
          {item.icon}
          {item.label}
        </button>
      ))}
    </MenuSurface>
  );
}
