import { Database, Globe, Info, Puzzle, Settings } from "lucide-react";
import type { ComponentType } from "react";
import { Dialog, DialogContent, DialogFooter, DialogTitle } from "../kit/Dialog";
import { BTN_PRIMARY } from "../kit/styles";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../kit/Tabs";
import { PluginsSettingsTab } from "../plugins/PluginsSettingsTab";
import { GeneralSettingsTab } from "./GeneralSettingsTab";

interface SettingsDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  tab: string;
  onTabChange: (tab: string) => void;
  section?: string;
  target?: unknown;
}

// Tabs whose content belongs to later modules: the world settings, the data
// section and the about page add their components here when they land.
export const SETTINGS_TAB_CONTENT: Record<string, ComponentType<{ section?: string; target?: unknown }>> = {
  general: GeneralSettingsTab,
  plugins: PluginsSettingsTab,
};

const TABS: Array<[string, string, ComponentType<{ size?: number }>]> = [
  ["world", "世界", Globe],
  ["general", "个性化", Settings],
  ["plugins", "插件", Puzzle],
  ["data", "数据", Database],
  ["about", "关于", Info],
];

export function SettingsDialog({ open, onOpenChange, tab, onTabChange, section, target }: SettingsDialogProps) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent showCloseButton={false} className="pv-settings-dialog" aria-describedby={undefined}>
        <DialogTitle>设置</DialogTitle>
        <Tabs value={tab} onValueChange={onTabChange} className="pv-settings-tabs">
          <TabsList>
            {TABS.map(([value, label, Icon]) => (
              <TabsTrigger key={value} value={value} aria-label={label}>
                <span className="pv-tab-icon">
                  <Icon size={14} />
                </span>
                <span className="pv-tab-label">{label}</span>
              </TabsTrigger>
            ))}
          </TabsList>
          <div className="pv-settings-body">
            {TABS.map(([value]) => {
              const Content = SETTINGS_TAB_CONTENT[value];
              return (
                <TabsContent key={value} value={value}>
                  {Content && <Content key={value === "world" ? `${open}-${section}-${String(target)}` : value} section={section} target={target} />}
                </TabsContent>
              );
            })}
          </div>
        </Tabs>
        <DialogFooter>
          <button type="button" className={BTN_PRIMARY} onClick={() => onOpenChange(false)}>
            关闭
          </button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
