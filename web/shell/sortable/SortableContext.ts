import { createContext, useContext } from "react";

export type Activation = "handle" | "longPress";

export interface SortableShared {
  activation: Activation;
  mergeTargetId: string | null;
  mergeHoverId: string | null;
  mergeEnabled: boolean;
}

export const SortableSharedContext = createContext<SortableShared>({
  activation: "handle",
  mergeTargetId: null,
  mergeHoverId: null,
  mergeEnabled: false,
});

export function useSortableShared(): SortableShared {
  return useContext(SortableSharedContext);
}
