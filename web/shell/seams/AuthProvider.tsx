import type { ReactNode } from "react";

// The signed-in account; filled by the account module. Nobody is signed in until then.
export function AuthProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
