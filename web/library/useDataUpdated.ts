// Runs a callback on every "data-updated" notice while mounted.
import { useEffect, useRef } from "react";
import { DATA_UPDATED_EVENT } from "./changeNotices";

export function useDataUpdated(callback: () => void): void {
  const latest = useRef(callback);
  latest.current = callback;
  useEffect(() => {
    const handler = () => latest.current();
    window.addEventListener(DATA_UPDATED_EVENT, handler);
    return () => window.removeEventListener(DATA_UPDATED_EVENT, handler);
  }, []);
}
