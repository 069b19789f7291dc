import { useEffect, useState } from "react";

function rootIsDark(): boolean {
  return typeof document !== "undefined" && document.documentElement.classList.contains("dark");
}

// Follows the root element's `dark` class.
export function useIsDarkTheme(): boolean {
  const [dark, setDark] = useState(rootIsDark);
  useEffect(() => {
    if (typeof document === "undefined") return;
    const update = () => setDark(rootIsDark());
    update();
    const observer = new MutationObserver(update);
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ["class", "data-theme"] });
    const query = window.matchMedia?.("(prefers-color-scheme: dark)");
    query?.addEventListener?.("change", update);
    return () => {
      observer.disconnect();
      query?.removeEventListener?.("change", update);
    };
  }, []);
  return dark;
}
