import { useSettingsTrigger } from "../providers/SettingsTriggerContext";
import { useWorldName } from "../seams/projectMeta";
import { InAppMenus } from "./InAppMenus";
import { WindowControls } from "./WindowControls";

// The window's own title bar; its empty parts move the window.
export function MenuBar() {
  const { openSettings } = useSettingsTrigger();
  const worldName = useWorldName().trim() || "Plumvale";
  return (
    <nav className="pv-menubar pv-frame-region" data-menubar="" data-drag-region="">
      <div className="pv-menubar-left" data-drag-region="">
        <button type="button" className="pv-world-name" title="编辑世界信息" onClick={() => openSettings("world")}>
          {worldName}
        </button>
        <InAppMenus />
      </div>
      <div className="pv-menubar-center" data-drag-region="" />
      <div className="pv-menubar-right" data-drag-region="">
        <WindowControls />
      </div>
    </nav>
  );
}
