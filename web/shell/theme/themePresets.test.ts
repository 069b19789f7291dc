import { describe, expect, it } from "vitest";
import { applyPalette } from "./applyTheme";
import { buildHeadScript } from "./headScript";
import { injectHeadScript, headScriptHash } from "./headScriptPlugin";
import { PALETTE_VARIABLES, THEME_PRESETS, getThemePreset } from "./themePresets";
import { readFileSync } from "node:fs";
import { join } from "node:path";

function rootVariables(): Record<string, string> {
  const style = document.documentElement.style;
  return Object.fromEntries(PALETTE_VARIABLES.map(([, v]) => [v, style.getPropertyValue(v)]));
}

function resetRoot() {
  const root = document.documentElement;
  root.removeAttribute("style");
  root.removeAttribute("class");
  root.removeAttribute("data-theme");
  root.removeAttribute("data-palette");
  root.removeAttribute("data-os");
}

function runHeadScript() {
  new Function(buildHeadScript())();
}

describe("palettes", () => {
  it("has the ten presets in order", () => {
    expect(THEME_PRESETS.map((p) => p.id)).toEqual([
      "paper", "pine", "celadon", "vermilion", "amber", "reed", "moss", "deep-sea", "indigo", "violet",
    ]);
  });

  it.each([
    ["paper", false, "#FEFCF8", "rgba(43, 43, 43, 0.045)"],
    ["paper", true, "#1C1B1A", "rgba(227, 223, 216, 0.06)"],
    ["deep-sea", true, "#131B1B", "rgba(225, 236, 236, 0.06)"],
  ])("%s dark=%s sets paper %s and hover %s", (id, dark, paper, hover) => {
    resetRoot();
    applyPalette(id, dark);
    expect(document.documentElement.style.getPropertyValue("--pv-paper")).toBe(paper);
    expect(document.documentElement.style.getPropertyValue("--pv-hover")).toBe(hover);
    expect(document.documentElement.dataset.palette).toBe(id);
  });

  it("an unknown id applies and names the paper preset", () => {
    resetRoot();
    applyPalette("mist", false);
    expect(document.documentElement.dataset.palette).toBe("paper");
    expect(getThemePreset("mist").id).toBe("paper");
  });
});

describe("head script", () => {
  it.each(THEME_PRESETS.flatMap((p) => [[p.id, "light"], [p.id, "dark"]]))(
    "applies the same tokens as the presets for %s %s",
    (id, theme) => {
      resetRoot();
      localStorage.setItem("plumvale-settings", JSON.stringify({ theme, themePreset: id }));
      runHeadScript();
      const fromScript = rootVariables();
      const root = document.documentElement;
      expect(root.classList.contains("dark")).toBe(theme === "dark");
      expect(root.dataset.theme).toBe(theme);
      expect(root.dataset.palette).toBe(id);
      resetRoot();
      applyPalette(id, theme === "dark");
      expect(fromScript).toEqual(rootVariables());
    },
  );

  it.each([
    ["unparsable settings", "{oops", "paper", "light"],
    ["unknown preset", JSON.stringify({ theme: "light", themePreset: "mist" }), "paper", "light"],
    ["other theme text is light", JSON.stringify({ theme: "sepia", themePreset: "moss" }), "moss", "light"],
  ])("%s", (_, stored, palette, theme) => {
    resetRoot();
    localStorage.setItem("plumvale-settings", stored);
    runHeadScript();
    expect(document.documentElement.dataset.palette).toBe(palette);
    expect(document.documentElement.dataset.theme).toBe(theme);
  });

  it.each([
    [{ platform: "MacIntel", userAgent: "" }, "mac"],
    [{ platform: "Win32", userAgent: "" }, "other"],
    [{ platform: "Linux x86_64", userAgent: "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)" }, "other"],
    [{ platform: "", userAgent: "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)" }, "mac"],
  ])("marks the OS for %j as %s", (nav, os) => {
    resetRoot();
    const platform = Object.getOwnPropertyDescriptor(Navigator.prototype, "platform");
    const agent = Object.getOwnPropertyDescriptor(Navigator.prototype, "userAgent");
    Object.defineProperty(navigator, "platform", { value: nav.platform, configurable: true });
    Object.defineProperty(navigator, "userAgent", { value: nav.userAgent, configurable: true });
    try {
      runHeadScript();
      expect(document.documentElement.dataset.os).toBe(os);
    } finally {
      delete (navigator as unknown as Record<string, unknown>).platform;
      delete (navigator as unknown as Record<string, unknown>).userAgent;
      if (platform) Object.defineProperty(Navigator.prototype, "platform", platform);
      if (agent) Object.defineProperty(Navigator.prototype, "userAgent", agent);
    }
  });

  it("the page's CSP allows exactly the injected script", () => {
    const html = readFileSync(join(process.cwd(), "index.html"), "utf8");
    const out = injectHeadScript(html);
    const script = /<script>([\s\S]*?)<\/script>/.exec(out)?.[1] ?? "";
    expect(script).toBe(buildHeadScript());
    const csp = /Content-Security-Policy" content="([^"]*)"/.exec(out)?.[1] ?? "";
    expect(csp).toContain(`script-src 'self' ${headScriptHash(script)};`);
    expect(csp).not.toMatch(/script-src[^;]*unsafe/);
  });
});
