import { useEffect } from "react";
import { syncWindowMaterial } from "../seams/windowMaterial";

// Brings the window material up to date once, when the page is idle.
export function BlurEffect() {
  useEffect(() => {
    const run = () => syncWindowMaterial(document.documentElement.classList.contains("dark"));
    if (typeof window.requestIdleCallback === "function") {
      const id = window.requestIdleCallback(run);
      return () => window.cancelIdleCallback(id);
    }
    const t = setTimeout(run, 1);
    return () => clearTimeout(t);
  }, []);
  return null;
}
