import { createContext, useContext, useMemo, useState, type ReactNode } from "react";

// The rich-text editor's handle as the frame uses it; the editor module
// supplies the real object.
export interface ActiveEditorHandle {
  focus(): void;
  undo(): void;
  redo(): void;
  selectAll(): void;
  focusView(): void;
}

interface ActiveEditorValue {
  activeEditor: ActiveEditorHandle | null;
  setActiveEditor: (editor: ActiveEditorHandle | null) => void;
}

const ActiveEditorContext = createContext<ActiveEditorValue | null>(null);

export function ActiveEditorProvider({ children }: { children: ReactNode }) {
  const [activeEditor, setActiveEditor] = useState<ActiveEditorHandle | null>(null);
  const value = useMemo(() => ({ activeEditor, setActiveEditor }), [activeEditor]);
  return <ActiveEditorContext.Provider value={value}>{children}</ActiveEditorContext.Provider>;
}

export function useActiveEditor(): ActiveEditorValue {
  const value = useContext(ActiveEditorContext);
  if (!value) throw new Error("useActiveEditor must be used within ActiveEditorProvider");
  return value;
}
