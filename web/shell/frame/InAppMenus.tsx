import { Check } from "lucide-react";
import { useRef, useState } from "react";
import { shortcutLabel } from "../platform/shortcutLabel";
import { useActiveEditor, type ActiveEditorHandle } from "../providers/ActiveEditorProvider";
import { useSettingsTrigger } from "../providers/SettingsTriggerContext";
import { useFrameActions } from "../seams/frameActions";
import { useSettings } from "../settings/SettingsProvider";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuSeparator,
  DropdownMenuShortcut,
  DropdownMenuSub,
  DropdownMenuSubContent,
  DropdownMenuSubTrigger,
  DropdownMenuTrigger,
} from "../kit/DropdownMenu";
import { pasteIntoEditor } from "./editorCommands";
import { useMenuHoverSwitch } from "./useMenuHoverSwitch";
import { useSaveAllStep } from "./useSaveAllStep";
import { VaultMenuSection } from "./VaultMenuSection";

type MenuId = "file" | "edit" | "view" | "about";

function Shortcut({ keys }: { keys: string }) {
  return <DropdownMenuShortcut>{shortcutLabel(keys)}</DropdownMenuShortcut>;
}

function runDocumentCommand(editor: ActiveEditorHandle, command: "cut" | "copy"): void {
  editor.focusView();
  try {
    document.execCommand(command);
  } catch {
    // A refused clipboard command changes nothing.
  }
}

const THEME_ITEMS: Array<[string, string]> = [
  ["白天模式", "light"],
  ["夜间模式", "dark"],
  ["跟随系统", "auto"],
];

export function InAppMenus() {
  const [open, setOpen] = useState<MenuId | null>(null);
  const openRef = useRef<MenuId | null>(null);
  openRef.current = open;
  const { settings, updateSetting } = useSettings();
  const { openSettings } = useSettingsTrigger();
  const { activeEditor } = useActiveEditor();
  const actions = useFrameActions();
  const saveAll = useSaveAllStep();
  useMenuHoverSwitch(open, (menu) => setOpen(menu as MenuId));

  // A menu's own close report counts only while it is the open one.
  const openChange = (id: MenuId) => (next: boolean) => setOpen((current) => (next ? id : current === id ? null : current));

  // A menu closed by switching to another must not pull the focus back to its
  // trigger: the newly opened menu would take that as a focus outside and close.
  const keepFocusWhenSwitching = (event: Event) => {
    if (openRef.current !== null) event.preventDefault();
  };

  const withEditor = (fn: (editor: ActiveEditorHandle) => void) => () => {
    if (activeEditor) fn(activeEditor);
  };

  return (
    <div className="pv-menus" data-drag-region="">
      <DropdownMenu open={open === "file"} onOpenChange={openChange("file")} modal={false}>
        <DropdownMenuTrigger data-menu-trigger="file">文件</DropdownMenuTrigger>
        <DropdownMenuContent onCloseAutoFocus={keepFocusWhenSwitching}>
          <VaultMenuSection />
          <DropdownMenuItem onSelect={() => void saveAll()}>
            保存
            <Shortcut keys="Ctrl+S" />
          </DropdownMenuItem>
          <DropdownMenuSeparator />
          <DropdownMenuItem disabled={!actions.importBackup} onSelect={() => actions.importBackup?.()}>
            导入...
          </DropdownMenuItem>
          <DropdownMenuSeparator />
          <DropdownMenuItem disabled={!actions.openExportCenter} onSelect={() => actions.openExportCenter?.()}>
            导出中心...
          </DropdownMenuItem>
        </DropdownMenuContent>
      </DropdownMenu>

      <DropdownMenu open={open === "edit"} onOpenChange={openChange("edit")} modal={false}>
        <DropdownMenuTrigger data-menu-trigger="edit">编辑</DropdownMenuTrigger>
        <DropdownMenuContent onCloseAutoFocus={keepFocusWhenSwitching}>
          <DropdownMenuItem onSelect={withEditor((e) => (e.focus(), e.undo()))}>
            撤销
            <Shortcut keys="Ctrl+Z" />
          </DropdownMenuItem>
          <DropdownMenuItem onSelect={withEditor((e) => (e.focus(), e.redo()))}>
            重做
            <Shortcut keys="Ctrl+Shift+Z" />
          </DropdownMenuItem>
          <DropdownMenuSeparator />
          <DropdownMenuItem onSelect={withEditor((e) => runDocumentCommand(e, "cut"))}>
            剪切
            <Shortcut keys="Ctrl+X" />
          </DropdownMenuItem>
          <DropdownMenuItem onSelect={withEditor((e) => runDocumentCommand(e, "copy"))}>
            复制
            <Shortcut keys="Ctrl+C" />
          </DropdownMenuItem>
          <DropdownMenuItem
            onSelect={withEditor((e) => {
              e.focusView();
              void pasteIntoEditor(e);
            })}
          >
            粘贴
            <Shortcut keys="Ctrl+V" />
          </DropdownMenuItem>
          <DropdownMenuSeparator />
          <DropdownMenuItem onSelect={withEditor((e) => (e.focus(), e.selectAll()))}>
            全选
            <Shortcut keys="Ctrl+A" />
          </DropdownMenuItem>
        </DropdownMenuContent>
      </DropdownMenu>

      <DropdownMenu open={open === "view"} onOpenChange={openChange("view")} modal={false}>
        <DropdownMenuTrigger data-menu-trigger="view">视图</DropdownMenuTrigger>
        <DropdownMenuContent onCloseAutoFocus={keepFocusWhenSwitching}>
          <DropdownMenuItem onSelect={() => updateSetting("sidebarVisible", !settings.sidebarVisible)}>
            {settings.sidebarVisible ? "隐藏侧边栏" : "显示侧边栏"}
          </DropdownMenuItem>
          <DropdownMenuSeparator />
          <DropdownMenuSub>
            <DropdownMenuSubTrigger>显示模式</DropdownMenuSubTrigger>
            <DropdownMenuSubContent>
              {THEME_ITEMS.map(([label, value]) => (
                <DropdownMenuItem
                  key={value}
                  onSelect={() => {
                    if (settings.theme !== value) updateSetting("theme", value);
                  }}
                >
                  {label}
                  {settings.theme === value && <Check size={14} className="pv-menu-check" aria-label="当前" />}
                </DropdownMenuItem>
              ))}
            </DropdownMenuSubContent>
          </DropdownMenuSub>
        </DropdownMenuContent>
      </DropdownMenu>

      <DropdownMenu open={open === "about"} onOpenChange={openChange("about")} modal={false}>
        <DropdownMenuTrigger data-menu-trigger="about">关于</DropdownMenuTrigger>
        <DropdownMenuContent onCloseAutoFocus={keepFocusWhenSwitching}>
          <DropdownMenuItem onSelect={() => openSettings("about")}>关于软件</DropdownMenuItem>
        </DropdownMenuContent>
      </DropdownMenu>
    </div>
  );
}
