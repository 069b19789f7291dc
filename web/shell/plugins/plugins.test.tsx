import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import {
  AGENT_PLUGIN,
  MAP_GENERATOR_PLUGIN,
  OFFICIAL_PLUGINS,
  PLUGINS_KEY,
  findPlugin,
  isPluginActive,
  isPluginEnabled,
  isSidebarTool,
  resetPluginChoicesForTests,
  setPluginEnabled,
  type PluginRecord,
} from "./pluginRegistry";
import { PluginsSettingsTab } from "./PluginsSettingsTab";
import { ToolHost } from "./ToolHost";

describe("plugin registry", () => {
  afterEach(() => resetPluginChoicesForTests());

  it("without stored choices both built-ins are enabled, active and in the sidebar", () => {
    expect(OFFICIAL_PLUGINS.map((p) => [isPluginEnabled(p), isPluginActive(p), isSidebarTool(p)])).toEqual([
      [true, true, true],
      [true, true, true],
    ]);
    expect(findPlugin("official.agent")).toBe(AGENT_PLUGIN);
    expect(findPlugin("nope")).toBeUndefined();
  });

  it.each([["not json"], ['{"enabled":[1]}'], ['{"other":1}']])("stored %s counts as no choices", (text) => {
    localStorage.setItem(PLUGINS_KEY, text);
    expect(isPluginEnabled(AGENT_PLUGIN)).toBe(true);
  });

  it("an entry for an unknown id stays stored and changes nothing", () => {
    localStorage.setItem(PLUGINS_KEY, JSON.stringify({ enabled: { "someone.else": false } }));
    setPluginEnabled(MAP_GENERATOR_PLUGIN, false);
    expect(JSON.parse(localStorage.getItem(PLUGINS_KEY)!)).toEqual({ enabled: { "someone.else": false, "official.map-generator": false } });
    expect(isPluginActive(AGENT_PLUGIN)).toBe(true);
  });

  it("unticking the assistant stores the choice and the tool host stops showing it", () => {
    render(<ToolHost item="工具:official.agent" />);
    render(<PluginsSettingsTab />);
    expect(screen.getByText("这个工具还没有界面")).toBeInTheDocument();
    const box = screen.getByRole("checkbox", { name: "启用 助手" });
    expect(box).toHaveAttribute("aria-checked", "true");
    fireEvent.click(box);
    expect(localStorage.getItem(PLUGINS_KEY)).toBe('{"enabled":{"official.agent":false}}');
    expect(box).toHaveAttribute("aria-checked", "false");
    expect(screen.getByText("这个工具还没装好")).toBeInTheDocument();
    expect(isSidebarTool(AGENT_PLUGIN)).toBe(false);
    act(() => setPluginEnabled(AGENT_PLUGIN, true));
    expect(screen.getByText("这个工具还没有界面")).toBeInTheDocument();
  });

  it("a tool item naming an unknown id shows 这个工具还没装好", () => {
    render(<ToolHost item="工具:someone.tool" />);
    expect(screen.getByText("这个工具还没装好")).toBeInTheDocument();
  });

  it("an unavailable record is never active, whatever is stored", () => {
    const draft: PluginRecord = { ...AGENT_PLUGIN, id: "official.draft", available: false };
    localStorage.setItem(PLUGINS_KEY, JSON.stringify({ enabled: { "official.draft": true } }));
    expect(isPluginEnabled(draft)).toBe(true);
    expect(isPluginActive(draft)).toBe(false);
    expect(isSidebarTool(draft)).toBe(false);
  });
});
