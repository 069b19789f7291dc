import {
  DndContext,
  KeyboardSensor,
  PointerSensor,
  TouchSensor,
  useSensor,
  useSensors,
  type CollisionDetection,
  type DragEndEvent,
  type DragMoveEvent,
  type DragOverEvent,
  type DragStartEvent,
} from "@dnd-kit/core";
import { SortableContext, rectSortingStrategy, sortableKeyboardCoordinates, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { rankTargets } from "./collision";
import { MergeMachine, type MergeView, type Rect } from "./mergeMachine";
import { SortableSharedContext, type Activation } from "./SortableContext";

interface SortableListProps {
  ids: Array<string | number>;
  onReorder: (activeId: string | number, overId: string | number) => void;
  onMerge?: (activeId: string | number, targetId: string | number) => void;
  layout?: string;
  disabled?: boolean;
  activation?: "auto" | "handle" | "longPress";
  children?: ReactNode;
}

function useCoarsePointer(): boolean {
  const query = "(pointer: coarse)";
  const [coarse, setCoarse] = useState(() => typeof window !== "undefined" && !!window.matchMedia?.(query).matches);
  useEffect(() => {
    const list = window.matchMedia?.(query);
    if (!list) return;
    const update = () => setCoarse(list.matches);
    update();
    list.addEventListener?.("change", update);
    return () => list.removeEventListener?.("change", update);
  }, []);
  return coarse;
}

function pointOf(event: Event | null): { x: number; y: number } | null {
  if (!event) return null;
  if ("clientX" in event && typeof event.clientX === "number") return { x: event.clientX, y: (event as MouseEvent).clientY };
  const touch = (event as TouchEvent).touches?.[0];
  return touch ? { x: touch.clientX, y: touch.clientY } : null;
}

export function SortableList({ ids, onReorder, onMerge, layout = "grid", disabled = false, activation = "auto", children }: SortableListProps) {
  const coarse = useCoarsePointer();
  const mode: Activation = activation === "auto" ? (coarse ? "longPress" : "handle") : activation;
  const mergeEnabled = !!onMerge && !disabled;
  const enabledRef = useRef(mergeEnabled);
  enabledRef.current = mergeEnabled;
  const [view, setView] = useState<MergeView>({ mergeTargetId: null, mergeHoverId: null });
  const machine = useMemo(() => new MergeMachine(() => enabledRef.current, setView), []);
  const overRef = useRef<string | null>(null);
  const dragging = useRef(false);
  const lastDelta = useRef({ x: 0, y: 0 });

  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: mode === "longPress" ? { delay: 320, tolerance: 8 } : { distance: 4 } }),
    useSensor(TouchSensor, { activationConstraint: { delay: 320, tolerance: 8 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );

  const collision: CollisionDetection = ({ collisionRect, droppableRects, droppableContainers, pointerCoordinates }) => {
    const rects = new Map<string, Rect>();
    const candidates = droppableContainers.flatMap((c) => {
      const r = droppableRects.get(c.id);
      if (!r) return [];
      const rect = { left: r.left, top: r.top, width: r.width, height: r.height };
      rects.set(String(c.id), rect);
      return [{ id: String(c.id), rect, container: c }];
    });
    machine.setRects(rects);
    const point = pointerCoordinates ?? { x: collisionRect.left + collisionRect.width / 2, y: collisionRect.top + collisionRect.height / 2 };
    const ranked = rankTargets(point, candidates, overRef.current);
    const byId = new Map(candidates.map((c) => [c.id, c.container]));
    return ranked.map((r) => ({ id: byId.get(r.id)!.id, data: { droppableContainer: byId.get(r.id)!, value: r.distance } }));
  };

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!dragging.current || event.key !== "Alt") return;
      if (event.type === "keydown") {
        if (!event.repeat) machine.altDown();
      } else machine.altUp();
    };
    window.addEventListener("keydown", onKey);
    window.addEventListener("keyup", onKey);
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("keyup", onKey);
      machine.cancel();
    };
  }, [machine]);

  const onDragStart = (event: DragStartEvent) => {
    const activator = event.activatorEvent;
    const byPointer = typeof PointerEvent !== "undefined" && activator instanceof PointerEvent
      ? true
      : activator instanceof MouseEvent || (typeof TouchEvent !== "undefined" && activator instanceof TouchEvent);
    dragging.current = true;
    overRef.current = null;
    lastDelta.current = { x: 0, y: 0 };
    machine.start(event.active.id, { byPointer, alt: !!(activator as MouseEvent).altKey, pointer: pointOf(activator) });
  };
  const onDragOver = (event: DragOverEvent) => {
    overRef.current = event.over ? String(event.over.id) : null;
    machine.over(event.over?.id ?? null, event.delta);
  };
  const onDragMove = (event: DragMoveEvent) => {
    lastDelta.current = event.delta;
    machine.move(event.delta);
  };
  const onDragEnd = (event: DragEndEvent) => {
    dragging.current = false;
    overRef.current = null;
    const outcome = machine.drop(event.over?.id ?? null, !!onMerge);
    const original = (id: string) => ids.find((x) => String(x) === id) ?? id;
    if (outcome.kind === "merge") onMerge?.(original(outcome.activeId), original(outcome.targetId));
    else if (outcome.kind === "reorder") onReorder(original(outcome.activeId), original(outcome.overId));
  };
  const onDragCancel = () => {
    dragging.current = false;
    overRef.current = null;
    machine.cancel();
  };

  const shared = useMemo(
    () => ({ activation: mode, mergeTargetId: view.mergeTargetId, mergeHoverId: view.mergeHoverId, mergeEnabled }),
    [mode, view, mergeEnabled],
  );

  return (
    <DndContext
      sensors={disabled ? undefined : sensors}
      collisionDetection={collision}
      onDragStart={onDragStart}
      onDragOver={onDragOver}
      onDragMove={onDragMove}
      onDragEnd={onDragEnd}
      onDragCancel={onDragCancel}
    >
      <SortableContext items={ids} strategy={layout === "grid" ? rectSortingStrategy : verticalListSortingStrategy} disabled={disabled}>
        <SortableSharedContext.Provider value={shared}>{children}</SortableSharedContext.Provider>
      </SortableContext>
    </DndContext>
  );
}
