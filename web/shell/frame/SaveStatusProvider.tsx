import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { CLOSE_STAGE_EDITOR, registerCloseGuard } from "./closeGuard";
import { SAVE_STALL_MS, SaveStatusMachine, type SaveStatus } from "./saveStatus";

type SaveHandler = () => unknown;

export interface SaveStatusValue {
  status: SaveStatus;
  markSaving: () => void;
  reportDirty: (dirty: boolean) => void;
  resetStatus: () => void;
  registerSaveHandler: (entityKind: string, handler?: SaveHandler | null) => void;
  setActiveEntity: (entityKind: string | null) => void;
  requestSave: () => Promise<void>;
}

const noop = () => {};

const SaveStatusContext = createContext<SaveStatusValue>({
  status: "idle",
  markSaving: noop,
  reportDirty: noop,
  resetStatus: noop,
  registerSaveHandler: noop,
  setActiveEntity: noop,
  requestSave: async () => {},
});

export function SaveStatusProvider({ children }: { children: ReactNode }) {
  const [status, setStatus] = useState<SaveStatus>("idle");
  const statusRef = useRef<SaveStatus>("idle");
  const waiters = useRef(new Set<() => void>());
  const machine = useMemo(
    () =>
      new SaveStatusMachine((next) => {
        statusRef.current = next;
        setStatus(next);
        for (const wake of [...waiters.current]) wake();
      }),
    [],
  );
  const handlers = useRef(new Map<string, SaveHandler>());
  const active = useRef<string | null>(null);

  useEffect(() => () => machine.dispose(), [machine]);

  const registerSaveHandler = useCallback((kind: string, handler?: SaveHandler | null) => {
    if (handler) handlers.current.set(kind, handler);
    else handlers.current.delete(kind);
  }, []);
  const setActiveEntity = useCallback((kind: string | null) => {
    active.current = kind;
  }, []);
  const requestSave = useCallback(async () => {
    const handler = active.current ? handlers.current.get(active.current) : undefined;
    if (!handler) return;
    try {
      await handler();
    } catch {
      // The form reports its own failure.
    }
  }, []);

  // Closing the window first saves the form being edited.
  useEffect(
    () =>
      registerCloseGuard({
        stage: CLOSE_STAGE_EDITOR,
        isPending: () => statusRef.current === "dirty" || statusRef.current === "saving",
        flush: async () => {
          await requestSave();
          await new Promise<void>((resolve) => {
            const check = () => {
              if (statusRef.current !== "saving") {
                waiters.current.delete(check);
                clearTimeout(limit);
                resolve();
              }
            };
            const limit = setTimeout(check, SAVE_STALL_MS + 100);
            waiters.current.add(check);
            check();
          });
          if (statusRef.current === "dirty") throw new Error("the edited form is still unsaved");
        },
      }),
    [requestSave],
  );

  const value = useMemo<SaveStatusValue>(
    () => ({
      status,
      markSaving: () => machine.markSaving(),
      reportDirty: (dirty: boolean) => machine.reportDirty(dirty),
      resetStatus: () => machine.resetStatus(),
      registerSaveHandler,
      setActiveEntity,
      requestSave,
    }),
    [status, machine, registerSaveHandler, setActiveEntity, requestSave],
  );
  return <SaveStatusContext.Provider value={value}>{children}</SaveStatusContext.Provider>;
}

export function useSaveStatus(): SaveStatusValue {
  return useContext(SaveStatusContext);
}
