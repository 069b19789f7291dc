import { describe, expect, it } from "vitest";
import { DEFAULT_SETTINGS, SETTINGS_KEY, loadSettings, normalizeSettings } from "./appSettings";

describe("settings normalisation", () => {
  it.each([
    ["sidebarWidth", 500, 168],
    ["sidebarWidth", 100, 112],
    ["sidebarWidth", 150.6, 151],
    ["sidebarWidth", "150", 140],
    ["sidebarWidth", Number.NaN, 140],
    ["backgroundScrim", 0.1, 0.2],
    ["backgroundScrim", 0.95, 0.8],
    ["backgroundScrim", "0.5", 0.35],
    ["coverTintMode", "ink", "mono"],
    ["coverTintMode", "mono", "mono"],
    ["coverTintMode", "sepia", "auto"],
    ["trashRetentionDays", 14, 30],
    ["trashRetentionDays", "7", 30],
    ["trashRetentionDays", 7, 7],
    ["trashRetentionDays", 0, 0],
    ["themePreset", "nope", "paper"],
    ["themePreset", "deep-sea", "deep-sea"],
    ["backgroundMode", "tile", "tile"],
    ["backgroundMode", "stretch", "cover"],
    ["edgeStyle", "curve", "curve"],
    ["edgeStyle", 3, "orthogonal"],
    ["timelineDetail", "detailed", "detailed"],
    ["timelineShowTracks", 0, true],
    ["timelineShowTracks", false, false],
    ["backgroundImage", 12, ""],
    ["defaultSitePresetId", null, ""],
    ["theme", "sepia", "sepia"],
  ])("%s %j loads as %j", (key, stored, expected) => {
    expect(normalizeSettings({ [key]: stored })[key]).toEqual(expected);
  });

  it("drops the retired keys and keeps unknown ones", () => {
    const s = normalizeSettings({ cloudSyncEnabled: true, syncServerUrl: "x", autoStart: true, myKey: [1] });
    expect(s).not.toHaveProperty("cloudSyncEnabled");
    expect(s).not.toHaveProperty("syncServerUrl");
    expect(s).not.toHaveProperty("autoStart");
    expect(s.myKey).toEqual([1]);
  });

  it.each([["not json"], ["[1,2]"], ["null"], ['"text"']])("stored %s gives the defaults", (text) => {
    localStorage.setItem(SETTINGS_KEY, text);
    expect(loadSettings()).toEqual(DEFAULT_SETTINGS);
  });

  it("keeps field order of the defaults", () => {
    expect(Object.keys(normalizeSettings({})).slice(0, 3)).toEqual(["theme", "themePreset", "backgroundImage"]);
  });
});
