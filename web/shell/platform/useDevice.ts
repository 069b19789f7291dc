import { useLayoutEffect, useState } from "react";
import { isNativePlatform } from "./environment";

export type LayoutClass = "compact" | "medium" | "wide";

export interface DeviceInfo {
  layout: LayoutClass;
  isTouch: boolean;
  isMobileShell: boolean;
  isMobile: boolean;
  isCompact: boolean;
}

const TOUCH_AGENTS = /Android|iPhone|iPad|iPod|webOS|BlackBerry|IEMobile|Opera Mini/i;

function matches(query: string): boolean {
  try {
    return typeof window !== "undefined" && !!window.matchMedia?.(query).matches;
  } catch {
    return false;
  }
}

export function describeDevice(layout: LayoutClass, isTouch: boolean): DeviceInfo {
  return {
    layout,
    isTouch,
    isMobileShell: layout === "compact" || (isTouch && layout === "medium"),
    isMobile: isTouch || layout === "compact",
    isCompact: layout === "compact",
  };
}

export function evaluateDevice(): DeviceInfo {
  const layout: LayoutClass = matches("(max-width: 767.98px)") ? "compact" : matches("(min-width: 1024px)") ? "wide" : "medium";
  const agent = typeof navigator === "undefined" ? "" : navigator.userAgent;
  const touch = isNativePlatform() || matches("(pointer: coarse)") || TOUCH_AGENTS.test(agent);
  return describeDevice(layout, touch);
}

const QUERIES = ["(max-width: 767.98px)", "(min-width: 1024px)", "(pointer: coarse)"];

export function useDevice(): DeviceInfo {
  const [info, setInfo] = useState<DeviceInfo>(() => describeDevice("wide", false));
  useLayoutEffect(() => {
    const update = () => setInfo(evaluateDevice());
    update();
    if (typeof window === "undefined" || !window.matchMedia) return;
    const lists = QUERIES.map((q) => window.matchMedia(q));
    lists.forEach((l) => l.addEventListener?.("change", update));
    window.addEventListener("orientationchange", update);
    return () => {
      lists.forEach((l) => l.removeEventListener?.("change", update));
      window.removeEventListener("orientationchange", update);
    };
  }, []);
  return info;
}
