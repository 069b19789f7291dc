import { useLayoutEffect, useState, type CSSProperties, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { getOverlayRoot } from "../providers/OverlayRoot";
import { adjustContextMenuPosition } from "./placement";
import { MENU, cx } from "./styles";
import { useDismissableLayer } from "./useDismissableLayer";

interface MenuSurfaceProps {
  at: { x: number; y: number };
  onClose: () => void;
  role?: string;
  width?: number;
  ariaLabel?: string;
  className?: string;
  style?: CSSProperties;
  children: ReactNode;
}

// A menu at a pointer position, clamped inside the window after its first layout.
export function MenuSurface({ at, onClose, role = "menu", width, ariaLabel, className, style, children }: MenuSurfaceProps) {
  const ref = useDismissableLayer<HTMLDivElement>(onClose);
  const [pos, setPos] = useState(at);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const rect = el.getBoundingClientRect();
    setPos(adjustContextMenuPosition(at.x, at.y, rect.width, rect.height));
  }, [at.x, at.y, ref]);
  return createPortal(
    <div className="pv-layer">
      <div
        ref={ref}
        role={role}
        aria-label={ariaLabel}
        className={cx(MENU, "pv-menu-surface", className)}
        style={{ left: pos.x, top: pos.y, width, ...style }}
        onClick={(e) => e.stopPropagation()}
      >
        {children}
      </div>
    </div>,
    getOverlayRoot(),
  );
}
