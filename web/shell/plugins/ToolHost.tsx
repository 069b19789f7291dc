import { Wrench } from "lucide-react";
import type { ComponentType } from "react";
import { CENTER_STATE } from "../kit/styles";
import { findPlugin, isPluginActive } from "./pluginRegistry";
import { usePlugins } from "./usePlugins";

export const TOOL_ITEM_PREFIX = "工具:";

// The pages of the built-in tools; the map page and the assistant page join
// this table when their modules land.
export const TOOL_PAGES: Record<string, ComponentType> = {};

function Notice({ text }: { text: string }) {
  return (
    <div className={CENTER_STATE}>
      <Wrench size={20} className="pv-ink-faint" aria-hidden="true" />
      <p className="pv-tool-notice">{text}</p>
    </div>
  );
}

export function ToolHost({ item }: { item: string }) {
  usePlugins();
  const id = item.startsWith(TOOL_ITEM_PREFIX) ? item.slice(TOOL_ITEM_PREFIX.length) : item;
  const plugin = findPlugin(id);
  if (!plugin || !isPluginActive(plugin)) return <Notice text="这个工具还没装好" />;
  const Page = TOOL_PAGES[plugin.id];
  return Page ? <Page /> : <Notice text="这个工具还没有界面" />;
}
