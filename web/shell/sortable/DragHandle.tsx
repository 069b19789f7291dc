import { GripVertical } from "lucide-react";
import type { CSSProperties, HTMLAttributes } from "react";
import { OVERLAY_ROUND_BTN, cx } from "../kit/styles";

interface DragHandleProps {
  handleProps: { attributes?: HTMLAttributes<HTMLElement> | object; listeners?: object };
  tone?: "inline" | "overlay";
  hint?: string;
  className?: string;
  style?: CSSProperties;
}

export function DragHandle({ handleProps, tone = "inline", hint = "拖动排序", className, style }: DragHandleProps) {
  return (
    <button
      type="button"
      title={hint}
      {...(handleProps.attributes as HTMLAttributes<HTMLButtonElement>)}
      {...(handleProps.listeners as HTMLAttributes<HTMLButtonElement>)}
      aria-label={hint}
      className={cx(tone === "overlay" ? OVERLAY_ROUND_BTN : "pv-drag-handle", className)}
      style={style}
      onClick={(e) => e.stopPropagation()}
    >
      <GripVertical size={14} />
    </button>
  );
}
