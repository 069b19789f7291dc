// The built-in plugins and the user's on/off choices (`pv-plugins-v1`).

export type PluginPermission = "render-canvas" | "export-image" | "network" | "own-storage" | "read-entities";

export interface PluginRecord {
  id: string;
  name: string;
  author: string;
  kind: "tool" | "skill";
  version: string;
  apiVersion: number;
  description: string;
  permissions: PluginPermission[];
  source: "builtin";
  enabledByDefault: boolean;
  available: boolean;
  nav?: string;
}

export const PLUGINS_KEY = "pv-plugins-v1";

export const MAP_GENERATOR_PLUGIN: PluginRecord = {
  id: "official.map-generator",
  name: "地图生成器",
  author: "林青",
  kind: "tool",
  version: "1.0.0",
  apiVersion: 1,
  description: "按参数与种子生成底图",
  permissions: ["render-canvas", "export-image"],
  source: "builtin",
  enabledByDefault: true,
  available: true,
  nav: "sidebar",
};

export const AGENT_PLUGIN: PluginRecord = {
  id: "official.agent",
  name: "助手",
  author: "林青",
  kind: "tool",
  version: "0.1.0",
  apiVersion: 1,
  description: "和设定库对话，读写条目",
  permissions: ["network", "own-storage", "read-entities"],
  source: "builtin",
  enabledByDefault: true,
  available: true,
  nav: "sidebar",
};

export const OFFICIAL_PLUGINS: readonly PluginRecord[] = [MAP_GENERATOR_PLUGIN, AGENT_PLUGIN];

export const PLUGIN_KIND_LABELS: Record<PluginRecord["kind"], string> = { tool: "功能", skill: "技能" };

type Choices = Record<string, unknown>;

let choices: Choices | null = null;
let revision = 0;
const subscribers = new Set<() => void>();

function notify(): void {
  revision++;
  for (const fn of [...subscribers]) fn();
}

// Changes with every choice, for React's external-store reads.
export function pluginsRevision(): number {
  return revision;
}

function loadChoices(): Choices {
  if (choices) return choices;
  let loaded: Choices = {};
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(PLUGINS_KEY) ?? "null");
    const enabled = parsed && typeof parsed === "object" ? (parsed as { enabled?: unknown }).enabled : undefined;
    if (enabled && typeof enabled === "object" && !Array.isArray(enabled)) loaded = { ...(enabled as Choices) };
  } catch {
    loaded = {};
  }
  choices = loaded;
  return choices;
}

export function findPlugin(id: string): PluginRecord | undefined {
  return OFFICIAL_PLUGINS.find((p) => p.id === id);
}

export function isPluginEnabled(plugin: PluginRecord): boolean {
  const stored = loadChoices()[plugin.id];
  return typeof stored === "boolean" ? stored : plugin.enabledByDefault;
}

export function isPluginActive(plugin: PluginRecord): boolean {
  return plugin.available && isPluginEnabled(plugin);
}

export function setPluginEnabled(plugin: PluginRecord, enabled: boolean): void {
  choices = { ...loadChoices(), [plugin.id]: enabled };
  try {
    localStorage.setItem(PLUGINS_KEY, JSON.stringify({ enabled: choices }));
  } catch {
    // The choice then lasts until the page reloads.
  }
  notify();
}

export function hasPermission(plugin: PluginRecord, permission: PluginPermission): boolean {
  return plugin.permissions.includes(permission);
}

// Tool plugins listed in the sidebar and among the search's tools.
export function isSidebarTool(plugin: PluginRecord): boolean {
  return plugin.kind === "tool" && plugin.available && (plugin.nav ?? "sidebar") === "sidebar" && isPluginEnabled(plugin);
}

export function subscribePlugins(fn: () => void): () => void {
  subscribers.add(fn);
  loadChoices();
  return () => {
    subscribers.delete(fn);
  };
}

// Forgets the loaded choices so the next read loads them again.
export function resetPluginChoicesForTests(): void {
  choices = null;
}
