import { useCallback, type ReactNode } from "react";
import { createValueContext } from "./valueContext";

// Where the current editor was opened from; its shape belongs to the entity pages.
export type NavigationSource = Record<string, unknown>;

const Source = createValueContext<NavigationSource | null>(null);

export function NavigationSourceProvider({ children }: { children: ReactNode }) {
  return <Source.Provider>{children}</Source.Provider>;
}

export function useNavigationSource() {
  const { value, set } = Source.useValue();
  const clearSource = useCallback(() => set(null), [set]);
  return { source: value, setSource: set, clearSource };
}
