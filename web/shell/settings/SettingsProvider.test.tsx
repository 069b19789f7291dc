import { act, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { setMedia } from "../../test/matchMedia";
import { SETTINGS_KEY } from "./appSettings";
import { SettingsProvider, resetSettingsWriteFailureForTests, useSettings } from "./SettingsProvider";

const toastError = vi.hoisted(() => vi.fn());
vi.mock("sonner", async (importOriginal) => {
  const real = await importOriginal<typeof import("sonner")>();
  return { ...real, toast: Object.assign(vi.fn(), real.toast, { error: toastError }) };
});

let api: ReturnType<typeof useSettings>;
function Probe() {
  api = useSettings();
  return null;
}

const mount = () =>
  render(
    <SettingsProvider>
      <Probe />
    </SettingsProvider>,
  );

const stored = () => JSON.parse(localStorage.getItem(SETTINGS_KEY) ?? "null");
const root = document.documentElement;

describe("SettingsProvider", () => {
  afterEach(() => {
    vi.restoreAllMocks();
    toastError.mockReset();
    resetSettingsWriteFailureForTests();
  });

  it("writes the defaults right after the first render when nothing is stored", () => {
    mount();
    expect(stored()).toMatchObject({ theme: "auto", themePreset: "paper", sidebarWidth: 140, trashRetentionDays: 30 });
  });

  it("normalises what it loads, drops retired keys and keeps unknown ones", () => {
    localStorage.setItem(SETTINGS_KEY, JSON.stringify({ themePreset: "mist", autoStart: true, cloudSyncEnabled: 1, extra: "kept", sidebarWidth: 500 }));
    mount();
    const s = stored();
    expect(s.themePreset).toBe("paper");
    expect(s.sidebarWidth).toBe(168);
    expect(s.extra).toBe("kept");
    expect(s).not.toHaveProperty("autoStart");
    expect(s).not.toHaveProperty("cloudSyncEnabled");
    expect(root.dataset.palette).toBe("paper");
  });

  it("applies mode and palette on change and stores the whole object", () => {
    mount();
    act(() => api.updateSetting("theme", "dark"));
    act(() => api.updateSetting("themePreset", "deep-sea"));
    expect(root.classList.contains("dark")).toBe(true);
    expect(root.dataset.theme).toBe("dark");
    expect(root.style.getPropertyValue("--pv-paper")).toBe("#131B1B");
    expect(root.style.getPropertyValue("--pv-hover")).toBe("rgba(225, 236, 236, 0.06)");
    expect(stored()).toMatchObject({ theme: "dark", themePreset: "deep-sea" });
  });

  it("follows the system scheme while the theme is auto", () => {
    mount();
    expect(root.dataset.theme).toBe("light");
    act(() => setMedia("(prefers-color-scheme: dark)", true));
    expect(root.classList.contains("dark")).toBe(true);
    expect(root.style.getPropertyValue("--pv-paper")).toBe("#1C1B1A");
    act(() => api.updateSetting("theme", "light"));
    act(() => setMedia("(prefers-color-scheme: dark)", false));
    act(() => setMedia("(prefers-color-scheme: dark)", true));
    expect(root.dataset.theme).toBe("light");
  });

  it("keeps changes in memory when storage fails, with one toast per page life", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    mount();
    act(() => api.updateSetting("sidebarVisible", false));
    act(() => api.updateSetting("theme", "dark"));
    expect(api.settings.sidebarVisible).toBe(false);
    expect(api.settings.theme).toBe("dark");
    expect(toastError).toHaveBeenCalledTimes(1);
    expect(toastError).toHaveBeenCalledWith("设置没能保存到本机", { description: "浏览器存储不可用或已满，本次改动在重启后会回到旧值。" });
    expect(error).toHaveBeenCalledWith("[settings] 保存设置失败", expect.any(DOMException));
  });

  it("useSettings outside the provider answers the defaults and a harmless updateSetting", () => {
    render(<Probe />);
    expect(api.settings.theme).toBe("auto");
    expect(() => api.updateSetting("theme", "dark")).not.toThrow();
  });
});
