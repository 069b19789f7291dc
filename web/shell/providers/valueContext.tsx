import { createContext, useContext, useMemo, useState, type ReactNode } from "react";

// A context holding one value and its setter, for the small application-wide states.
export function createValueContext<T>(initial: T) {
  const Context = createContext<{ value: T; set: (value: T) => void }>({ value: initial, set: () => {} });
  function Provider({ children }: { children: ReactNode }) {
    const [value, set] = useState<T>(initial);
    const memo = useMemo(() => ({ value, set }), [value]);
    return <Context.Provider value={memo}>{children}</Context.Provider>;
  }
  const useValue = () => useContext(Context);
  return { Provider, useValue };
}
