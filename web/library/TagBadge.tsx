import { X } from "lucide-react";
import type { MouseEvent } from "react";
import type { Tag } from "./records";
import { isPresetTagColor } from "./tags";

export interface TagBadgeProps {
  tag: Pick<Tag, "name" | "color">;
  onRemove?: () => void;
  className?: string;
}

/** A tag as a small chip in its colour; unknown colours get the neutral style. */
export function TagBadge({ tag, onRemove, className }: TagBadgeProps) {
  const preset = isPresetTagColor(tag.color);
  const style = preset
    ? { color: tag.color, backgroundColor: `color-mix(in srgb, ${tag.color} 15%, transparent)` }
    : { color: "var(--pv-ink-muted)", backgroundColor: "var(--pv-paper-alt)" };
  const remove = (event: MouseEvent) => {
    event.stopPropagation();
    onRemove?.();
  };
  return (
    <span className={["pv-tag-badge", className].filter(Boolean).join(" ")} style={{ ...style, display: "inline-flex", alignItems: "center", gap: 2, borderRadius: 6, padding: "0 6px", fontSize: 12 }}>
      {tag.name}
      {onRemove && (
        <button type="button" aria-label={`移除标签 ${tag.name}`} onClick={remove} style={{ display: "inline-flex", border: 0, background: "none", padding: 0, color: "inherit", cursor: "pointer" }}>
          <X size={12} />
        </button>
      )}
    </span>
  );
}
