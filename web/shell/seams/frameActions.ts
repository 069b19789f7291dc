import { createContext, useContext } from "react";

// Entry points of modules that are not built yet: the export center, the
// backup import and the title-bar search. Their menu items are disabled while
// an entry is absent; each module supplies its entry here when it lands.
export interface FrameActions {
  openExportCenter?: () => void;
  importBackup?: () => void;
  focusSearch?: () => void;
  toggleCoverTuning?: () => void;
  // Runs the account-server upload; answers whether one ran.
  syncUpload?: () => Promise<boolean>;
  flushDrafts?: () => Promise<void>;
  flushFolder?: () => Promise<void>;
}

export const FrameActionsContext = createContext<FrameActions>({});

export function useFrameActions(): FrameActions {
  return useContext(FrameActionsContext);
}
