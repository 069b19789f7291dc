import { useEffect } from "react";
import { installCloseHandler } from "../frame/closeGuard";
import { isDesktopShell } from "../platform/environment";

// Holds the window's close request until pending saves are written.
export function CloseRequestHandler() {
  useEffect(() => {
    if (!isDesktopShell()) return;
    return installCloseHandler();
  }, []);
  return null;
}
