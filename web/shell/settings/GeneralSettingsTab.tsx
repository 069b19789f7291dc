import type { ReactNode } from "react";
import { useState } from "react";
import { SETTINGS_FIELD, SETTINGS_FIELD_GROUP_FIRST, SETTINGS_GROUP, SETTINGS_LABEL } from "../kit/styles";
import { ThemePresetRadio } from "../theme/ThemePresetRadio";
import { CoverTintRadio, EdgeStyleRadio, LayoutRadio, MouseModeRadio, ThemeRadio } from "./SettingsRadioGroup";
import { useSettings } from "./SettingsProvider";
import { SettingsNavRow, SettingsSubpanel } from "./SettingsSubpanel";

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className={SETTINGS_FIELD}>
      <span className={SETTINGS_LABEL}>{label}</span>
      {children}
    </div>
  );
}

export function ThemeSettingsPage() {
  const { settings, updateSetting } = useSettings();
  return (
    <div className={SETTINGS_FIELD_GROUP_FIRST}>
      <Field label="纸色">
        <ThemePresetRadio value={settings.themePreset} onChange={(id) => updateSetting("themePreset", id)} />
      </Field>
      <Field label="封面卡">
        <CoverTintRadio value={settings.coverTintMode} onChange={(v) => updateSetting("coverTintMode", v)} />
      </Field>
    </div>
  );
}

export function GraphSettingsPage() {
  const { settings, updateSetting } = useSettings();
  return (
    <div className={SETTINGS_FIELD_GROUP_FIRST}>
      <Field label="鼠标">
        <MouseModeRadio value={settings.mouseMode} onChange={(v) => updateSetting("mouseMode", v)} />
      </Field>
      <Field label="连线">
        <EdgeStyleRadio value={settings.edgeStyle} onChange={(v) => updateSetting("edgeStyle", v)} />
      </Field>
    </div>
  );
}

export function GeneralSettingsTab() {
  const { settings, updateSetting } = useSettings();
  const [page, setPage] = useState<"theme" | "graph" | null>(null);
  if (page === "theme")
    return (
      <SettingsSubpanel title="主题" onBack={() => setPage(null)}>
        <ThemeSettingsPage />
      </SettingsSubpanel>
    );
  if (page === "graph")
    return (
      <SettingsSubpanel title="关系图操作" onBack={() => setPage(null)}>
        <GraphSettingsPage />
      </SettingsSubpanel>
    );
  return (
    <div className={SETTINGS_FIELD_GROUP_FIRST}>
      <Field label="显示模式">
        <ThemeRadio value={settings.theme} onChange={(v) => updateSetting("theme", v)} />
      </Field>
      <Field label="编辑界面">
        <LayoutRadio value={settings.editorLayout} onChange={(v) => updateSetting("editorLayout", v)} />
      </Field>
      <div className={SETTINGS_GROUP}>
        <SettingsNavRow label="主题" onClick={() => setPage("theme")} />
        <SettingsNavRow label="关系图操作" onClick={() => setPage("graph")} />
      </div>
    </div>
  );
}
