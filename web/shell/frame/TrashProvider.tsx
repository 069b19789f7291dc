import { createContext, useContext, useMemo, useState, type ReactNode } from "react";

interface TrashValue {
  trashOpen: boolean;
  openTrash: () => void;
  closeTrash: () => void;
}

const TrashContext = createContext<TrashValue>({ trashOpen: false, openTrash: () => {}, closeTrash: () => {} });

export function TrashProvider({ children }: { children: ReactNode }) {
  const [trashOpen, setOpen] = useState(false);
  const value = useMemo(() => ({ trashOpen, openTrash: () => setOpen(true), closeTrash: () => setOpen(false) }), [trashOpen]);
  return <TrashContext.Provider value={value}>{children}</TrashContext.Provider>;
}

export function useTrash(): TrashValue {
  return useContext(TrashContext);
}
