import { createContext, useCallback, useContext, useEffect, useLayoutEffect, useMemo, useState, type ReactNode } from "react";
import { toast } from "sonner";
import { applyMode, applyPalette, isDarkMode } from "../theme/applyTheme";
import { applyBackground, syncWindowMaterial } from "../seams/windowMaterial";
import { DEFAULT_SETTINGS, loadSettings, storeSettings, type AppSettings } from "./appSettings";

export type UpdateSetting = <K extends keyof AppSettings & string>(key: K, value: AppSettings[K]) => void;

interface SettingsValue {
  settings: AppSettings;
  updateSetting: UpdateSetting;
}

const SettingsContext = createContext<SettingsValue>({
  settings: { ...DEFAULT_SETTINGS },
  updateSetting: () => {},
});

// One toast per page life when the settings cannot be stored.
let writeFailureShown = false;

export function resetSettingsWriteFailureForTests(): void {
  writeFailureShown = false;
}

export function SettingsProvider({ children }: { children: ReactNode }) {
  const [settings, setSettings] = useState<AppSettings>(() => loadSettings());

  const updateSetting = useCallback<UpdateSetting>((key, value) => {
    setSettings((prev) => ({ ...prev, [key]: value }));
  }, []);

  useEffect(() => {
    try {
      storeSettings(settings);
    } catch (error) {
      console.error("[settings] 保存设置失败", error);
      if (!writeFailureShown) {
        writeFailureShown = true;
        toast.error("设置没能保存到本机", { description: "浏览器存储不可用或已满，本次改动在重启后会回到旧值。" });
      }
    }
  }, [settings]);

  const { theme, themePreset, backgroundImage, backgroundMode, backgroundScrim } = settings;
  useLayoutEffect(() => {
    const apply = () => {
      const dark = isDarkMode(theme);
      applyMode(dark);
      applyPalette(themePreset, dark);
      applyBackground({ backgroundImage, backgroundMode, backgroundScrim });
      syncWindowMaterial(dark);
    };
    apply();
    if (theme !== "auto" || typeof window === "undefined" || !window.matchMedia) return;
    const query = window.matchMedia("(prefers-color-scheme: dark)");
    query.addEventListener("change", apply);
    return () => query.removeEventListener("change", apply);
  }, [theme, themePreset, backgroundImage, backgroundMode, backgroundScrim]);

  const value = useMemo(() => ({ settings, updateSetting }), [settings, updateSetting]);
  return <SettingsContext.Provider value={value}>{children}</SettingsContext.Provider>;
}

export function useSettings(): SettingsValue {
  return useContext(SettingsContext);
}
