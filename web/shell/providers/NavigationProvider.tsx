import type { ReactNode } from "react";
import { createValueContext } from "./valueContext";

// null is home; otherwise a section label, "工具:" + plugin id or "分类:" + category id.
export type NavigationItem = string | null;

const Navigation = createValueContext<NavigationItem>(null);

export function NavigationProvider({ children }: { children: ReactNode }) {
  return <Navigation.Provider>{children}</Navigation.Provider>;
}

export function useNavigation(): { activeItem: NavigationItem; setActiveItem: (item: NavigationItem) => void } {
  const { value, set } = Navigation.useValue();
  return { activeItem: value, setActiveItem: set };
}
