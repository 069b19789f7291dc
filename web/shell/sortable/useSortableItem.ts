import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import type { CSSProperties } from "react";
import { useSortableShared } from "./SortableContext";

export function useSortableItem(id: string | number, disabled = false) {
  const shared = useSortableShared();
  const sortable = useSortable({ id, disabled });
  const longPress = shared.activation === "longPress" && !disabled;
  const key = String(id);
  const style: CSSProperties = {
    transform: CSS.Transform.toString(sortable.transform),
    transition: sortable.transition,
    ...(sortable.isDragging ? { opacity: 0.55, zIndex: 30 } : {}),
  };
  return {
    setNodeRef: sortable.setNodeRef,
    attributes: sortable.attributes,
    listeners: sortable.listeners,
    isDragging: sortable.isDragging,
    longPress,
    cardAttributes: longPress ? sortable.attributes : undefined,
    cardListeners: longPress ? sortable.listeners : undefined,
    mergeEnabled: shared.mergeEnabled,
    mergeTarget: shared.mergeTargetId === key,
    mergeHover: shared.mergeHoverId === key && shared.mergeTargetId !== key,
    style,
  };
}
