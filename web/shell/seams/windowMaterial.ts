import type { AppSettings } from "../settings/appSettings";

// The background picture and the window material are filled in by the
// background module; until it lands these change nothing.
export function applyBackground(_settings: Pick<AppSettings, "backgroundImage" | "backgroundMode" | "backgroundScrim">): void {}

export function syncWindowMaterial(_dark: boolean): void {}
