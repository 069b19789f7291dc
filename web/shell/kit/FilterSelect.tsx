import { ChevronDown } from "lucide-react";
import { useEffect, useRef, useState, type CSSProperties } from "react";
import { createPortal } from "react-dom";
import { OVERLAY_ROOT_ID, getOverlayRoot } from "../providers/OverlayRoot";
import { FILTER_TRIGGER, MENU, MENU_ITEM_BASE, cx } from "./styles";

export interface SelectOption<T> {
  value: T;
  label: string;
}

interface FilterSelectProps<T> {
  value: T;
  onChange: (value: T) => void;
  options: SelectOption<T>[];
  fallbackLabel: string;
  triggerClassName?: string;
  panelClassName?: string;
  itemClassName?: string;
  activeItemClassName?: string;
  labelClassName?: string;
  chevronSize?: number;
  maxPanelHeight?: number;
}

export function FilterSelect<T>({
  value,
  onChange,
  options,
  fallbackLabel,
  triggerClassName,
  panelClassName,
  itemClassName,
  activeItemClassName,
  labelClassName,
  chevronSize = 14,
  maxPanelHeight = 256,
}: FilterSelectProps<T>) {
  const [at, setAt] = useState<{ x: number; y: number } | null>(null);
  const triggerRef = useRef<HTMLButtonElement>(null);
  const panelRef = useRef<HTMLDivElement>(null);
  const current = options.find((o) => Object.is(o.value, value));

  useEffect(() => {
    if (!at) return;
    const onDown = (event: MouseEvent) => {
      const t = event.target;
      if (!(t instanceof Node)) return;
      if (triggerRef.current?.contains(t) || panelRef.current?.contains(t)) return;
      // A press inside another floating layer belongs to that layer.
      const overlay = document.getElementById(OVERLAY_ROOT_ID);
      if (overlay && overlay.contains(t)) return;
      setAt(null);
    };
    document.addEventListener("mousedown", onDown);
    return () => document.removeEventListener("mousedown", onDown);
  }, [at]);

  const toggle = () => {
    if (at) return setAt(null);
    const r = triggerRef.current?.getBoundingClientRect();
    setAt({ x: r?.left ?? 0, y: (r?.bottom ?? 0) + 4 });
  };

  const panelStyle: CSSProperties = { position: "fixed", left: at?.x, top: at?.y, maxHeight: maxPanelHeight };
  return (
    <>
      <button ref={triggerRef} type="button" aria-haspopup="listbox" aria-expanded={at !== null} className={cx(FILTER_TRIGGER, triggerClassName)} onClick={toggle}>
        <span className={labelClassName}>{current ? current.label : fallbackLabel}</span>
        <ChevronDown size={chevronSize} />
      </button>
      {at &&
        createPortal(
          <div ref={panelRef} role="listbox" className={cx(panelClassName ?? MENU, "pv-filter-panel")} style={panelStyle}>
            {options.map((o, i) => {
              const active = Object.is(o.value, value);
              return (
                <button
                  key={`${o.label}-${i}`}
                  type="button"
                  role="option"
                  aria-selected={active}
                  className={cx(MENU_ITEM_BASE, active ? activeItemClassName ?? "pv-filter-item-active" : itemClassName ?? "pv-filter-item")}
                  onClick={() => {
                    onChange(o.value);
                    setAt(null);
                  }}
                >
                  {o.label}
                </button>
              );
            })}
          </div>,
          getOverlayRoot(),
        )}
    </>
  );
}
