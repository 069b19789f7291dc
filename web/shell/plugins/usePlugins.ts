import { useSyncExternalStore } from "react";
import { OFFICIAL_PLUGINS, isPluginEnabled, pluginsRevision, subscribePlugins, type PluginRecord } from "./pluginRegistry";

export function usePlugins(): { plugins: PluginRecord[]; enabled: (plugin: PluginRecord) => boolean } {
  useSyncExternalStore(subscribePlugins, pluginsRevision);
  return { plugins: [...OFFICIAL_PLUGINS], enabled: isPluginEnabled };
}
