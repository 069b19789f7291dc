import { createContext, useContext, type ReactNode } from "react";

// The folder mirror's state as the frame reads it. The folder mirror fills
// this context; until it lands no folder can be opened and every folder
// action is absent (its menu items show disabled).
export interface RecentFolder {
  path: string;
  name: string;
}

export interface VaultState {
  status: "none" | "loading" | "ready";
  name: string | null;
  root: string | null;
  recent: RecentFolder[];
  openFolder?: (path?: string) => void;
  createFolder?: () => void;
  refresh?: () => void;
  openOverview?: () => void;
  openJournal?: () => void;
}

const NO_FOLDER: VaultState = { status: "none", name: null, root: null, recent: [] };

export const VaultContext = createContext<VaultState>(NO_FOLDER);

export function VaultProvider({ children }: { children: ReactNode }) {
  return <VaultContext.Provider value={NO_FOLDER}>{children}</VaultContext.Provider>;
}

export function useVault(): VaultState {
  return useContext(VaultContext);
}

// The folder gate shows the frame while no folder is being opened.
export function VaultGate({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
