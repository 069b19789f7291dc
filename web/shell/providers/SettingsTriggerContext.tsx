import { createContext, useContext } from "react";

export interface SettingsTrigger {
  openSettings: (tab?: string, section?: string, target?: unknown) => void;
  closeSettings: () => void;
}

export const SettingsTriggerContext = createContext<SettingsTrigger>({
  openSettings: () => {},
  closeSettings: () => {},
});

export function useSettingsTrigger(): SettingsTrigger {
  return useContext(SettingsTriggerContext);
}
