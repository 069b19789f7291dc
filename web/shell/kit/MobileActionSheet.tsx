import { useEffect, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { getOverlayRoot } from "../providers/OverlayRoot";
import { cx } from "./styles";

export interface ActionSheetAction {
  id: string;
  label: string;
  icon?: ReactNode;
  destructive?: boolean;
  onPress: () => void;
}

interface MobileActionSheetProps {
  open: boolean;
  onClose: () => void;
  title?: string;
  actions: ActionSheetAction[];
}

const UNMOUNT_MS = 260;

// The bottom sheet of the touch selection bar.
export function MobileActionSheet({ open, onClose, title, actions }: MobileActionSheetProps) {
  const [mounted, setMounted] = useState(open);
  const [shown, setShown] = useState(false);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  useEffect(() => {
    if (open) {
      setMounted(true);
      let second = 0;
      const first = requestAnimationFrame(() => {
        second = requestAnimationFrame(() => setShown(true));
      });
      return () => {
        cancelAnimationFrame(first);
        cancelAnimationFrame(second);
      };
    }
    setShown(false);
    const t = setTimeout(() => setMounted(false), UNMOUNT_MS);
    return () => clearTimeout(t);
  }, [open]);

  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") closeRef.current();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [open]);

  if (!mounted) return null;
  return createPortal(
    <div className="pv-sheet-layer" onContextMenu={(e) => e.preventDefault()}>
      <div className={cx("pv-sheet-backdrop", shown && "pv-visible")} onClick={onClose} />
      <div role="dialog" aria-label={title} className={cx("pv-sheet", shown && "pv-visible")}>
        {title && <div className="pv-sheet-title">{title}</div>}
        {actions.map((a) => (
          <button
            key={a.id}
            type="button"
            className={cx("pv-sheet-row", a.destructive && "pv-sheet-row-danger")}
            onClick={() => {
              onClose();
              a.onPress();
            }}
          >
            {a.icon}
            <span>{a.label}</span>
          </button>
        ))}
        <button type="button" className="pv-sheet-row" onClick={onClose}>
          取消
        </button>
      </div>
    </div>,
    getOverlayRoot(),
  );
}
