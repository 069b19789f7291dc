import { PALETTE_VARIABLES, getThemePreset } from "./themePresets";

// Sets the nine palette variables and `data-palette` on the root element.
export function applyPalette(presetId: unknown, dark: boolean): void {
  if (typeof document === "undefined") return;
  const preset = getThemePreset(presetId);
  const tokens = dark ? preset.tokens.dark : preset.tokens.light;
  const root = document.documentElement;
  root.setAttribute("data-palette", preset.id);
  for (const [token, variable] of PALETTE_VARIABLES) root.style.setProperty(variable, tokens[token]);
}

export function prefersDark(): boolean {
  try {
    return typeof window !== "undefined" && !!window.matchMedia?.("(prefers-color-scheme: dark)").matches;
  } catch {
    return false;
  }
}

// "dark" is dark, "auto" follows the system, anything else is light.
export function isDarkMode(theme: unknown): boolean {
  return theme === "dark" || (theme === "auto" && prefersDark());
}

export function applyMode(dark: boolean): void {
  if (typeof document === "undefined") return;
  const root = document.documentElement;
  root.classList.toggle("dark", dark);
  root.setAttribute("data-theme", dark ? "dark" : "light");
}
