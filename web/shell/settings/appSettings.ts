import { normalizeThemePreset } from "../theme/themePresets";
import { clampSidebarWidth } from "../kit/sidebarWidth";

export const SETTINGS_KEY = "plumvale-settings";

export interface AppSettings {
  theme: string;
  themePreset: string;
  backgroundImage: string;
  backgroundMode: string;
  backgroundScrim: number;
  sidebarVisible: boolean;
  sidebarWidth: number;
  editorLayout: string;
  mouseMode: string;
  edgeStyle: string;
  timelineDetail: string;
  timelineShowTracks: boolean;
  coverTintMode: string;
  defaultImagePresetId: string;
  defaultSitePresetId: string;
  trashRetentionDays: number;
  // Keys that no field uses are kept and written back unchanged.
  [extra: string]: unknown;
}

export const DEFAULT_SETTINGS: Readonly<AppSettings> = Object.freeze({
  theme: "auto",
  themePreset: "paper",
  backgroundImage: "",
  backgroundMode: "cover",
  backgroundScrim: 0.35,
  sidebarVisible: true,
  sidebarWidth: 140,
  editorLayout: "auto",
  mouseMode: "left-pan",
  edgeStyle: "orthogonal",
  timelineDetail: "simple",
  timelineShowTracks: true,
  coverTintMode: "auto",
  defaultImagePresetId: "",
  defaultSitePresetId: "",
  trashRetentionDays: 30,
});

const DROPPED_KEYS = ["cloudSyncEnabled", "syncServerUrl", "autoStart"];

const isFiniteNumber = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const text = (v: unknown): string => (typeof v === "string" ? v : "");

// Merges a stored object over the defaults and brings every field into range.
export function normalizeSettings(stored: unknown): AppSettings {
  const raw: Record<string, unknown> =
    stored && typeof stored === "object" && !Array.isArray(stored) ? { ...(stored as Record<string, unknown>) } : {};
  for (const key of DROPPED_KEYS) delete raw[key];
  const m: Record<string, unknown> = { ...DEFAULT_SETTINGS, ...raw };
  const scrim = m.backgroundScrim;
  return {
    ...m,
    theme: m.theme as string,
    themePreset: normalizeThemePreset(m.themePreset),
    backgroundImage: text(m.backgroundImage),
    backgroundMode: m.backgroundMode === "tile" || m.backgroundMode === "fixed" ? m.backgroundMode : "cover",
    backgroundScrim: isFiniteNumber(scrim) ? Math.min(0.8, Math.max(0.2, scrim)) : 0.35,
    sidebarVisible: m.sidebarVisible as boolean,
    sidebarWidth: clampSidebarWidth(m.sidebarWidth),
    editorLayout: m.editorLayout as string,
    mouseMode: m.mouseMode as string,
    edgeStyle: m.edgeStyle === "curve" ? "curve" : "orthogonal",
    timelineDetail: m.timelineDetail === "detailed" ? "detailed" : "simple",
    timelineShowTracks: m.timelineShowTracks !== false,
    coverTintMode: m.coverTintMode === "mono" || m.coverTintMode === "ink" ? "mono" : "auto",
    defaultImagePresetId: text(m.defaultImagePresetId),
    defaultSitePresetId: text(m.defaultSitePresetId),
    trashRetentionDays: m.trashRetentionDays === 7 || m.trashRetentionDays === 0 ? m.trashRetentionDays : 30,
  };
}

// Reads the stored settings; anything unreadable gives the defaults.
export function loadSettings(storage: Storage | undefined = globalThis.localStorage): AppSettings {
  let parsed: unknown = undefined;
  try {
    const textValue = storage?.getItem(SETTINGS_KEY);
    if (textValue != null) parsed = JSON.parse(textValue);
  } catch {
    parsed = undefined;
  }
  return normalizeSettings(parsed);
}

// Writes the whole object as compact JSON; throws what the storage throws.
export function storeSettings(settings: AppSettings, storage: Storage = globalThis.localStorage): void {
  storage.setItem(SETTINGS_KEY, JSON.stringify(settings));
}
