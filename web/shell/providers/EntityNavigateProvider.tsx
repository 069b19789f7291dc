import { createContext, useCallback, useContext, useMemo, useRef, type ReactNode } from "react";

export type EntityKind = "character" | "country" | "city" | "event" | "world" | "period" | string;
export type NavigateHandler = (id: string, kind: EntityKind) => void;

interface EntityNavigateValue {
  navigateToEntity: NavigateHandler;
  setNavigateHandler: (handler: NavigateHandler | null) => void;
}

const EntityNavigateContext = createContext<EntityNavigateValue>({
  navigateToEntity: () => {},
  setNavigateHandler: () => {},
});

export function EntityNavigateProvider({ children }: { children: ReactNode }) {
  const handler = useRef<NavigateHandler | null>(null);
  const navigateToEntity = useCallback<NavigateHandler>((id, kind) => handler.current?.(id, kind), []);
  const setNavigateHandler = useCallback((next: NavigateHandler | null) => {
    handler.current = next;
  }, []);
  const value = useMemo(() => ({ navigateToEntity, setNavigateHandler }), [navigateToEntity, setNavigateHandler]);
  return <EntityNavigateContext.Provider value={value}>{children}</EntityNavigateContext.Provider>;
}

export function useEntityNavigate(): EntityNavigateValue {
  return useContext(EntityNavigateContext);
}
