import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from "react";

interface EditorValue {
  isEditing: boolean;
  entityType: string | null;
  entityId: string | null;
  setEditing: (entityType: string, entityId: string) => void;
  clearEditing: () => void;
}

const EditorContext = createContext<EditorValue>({
  isEditing: false,
  entityType: null,
  entityId: null,
  setEditing: () => {},
  clearEditing: () => {},
});

export function EditorProvider({ children }: { children: ReactNode }) {
  const [state, setState] = useState<{ entityType: string | null; entityId: string | null }>({ entityType: null, entityId: null });
  const setEditing = useCallback((entityType: string, entityId: string) => setState({ entityType, entityId }), []);
  const clearEditing = useCallback(() => setState({ entityType: null, entityId: null }), []);
  const value = useMemo(
    () => ({ isEditing: state.entityType !== null, ...state, setEditing, clearEditing }),
    [state, setEditing, clearEditing],
  );
  return <EditorContext.Provider value={value}>{children}</EditorContext.Provider>;
}

export function useEditor(): EditorValue {
  return useContext(EditorContext);
}
