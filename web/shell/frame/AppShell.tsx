import { useCallback, useEffect, useMemo, useState, type ReactNode } from "react";
import { clampSidebarWidth } from "../kit/sidebarWidth";
import { getChromiumVersion, isBelowTargetVersion, isDesktopShell } from "../platform/environment";
import { EditorProvider } from "../providers/EditorProvider";
import { MobileNavigationProvider, MobilePageHeaderProvider } from "../providers/MobileProviders";
import { SettingsTriggerContext } from "../providers/SettingsTriggerContext";
import { SettingsDialog } from "../settings/SettingsDialog";
import { useSettings } from "../settings/SettingsProvider";
import { installDragRegion } from "./dragRegion";
import { MenuBar } from "./MenuBar";
import { SaveStatusProvider, useSaveStatus } from "./SaveStatusProvider";
import { StatusBar } from "./StatusBar";
import { TextFieldMenuProvider } from "./TextFieldMenuProvider";
import { TrashProvider } from "./TrashProvider";
import { useFrameShortcuts } from "./useFrameShortcuts";
import { useSaveAllStep } from "./useSaveAllStep";

interface SettingsRequest {
  open: boolean;
  tab: string;
  section?: string;
  target?: unknown;
}

function writeEngineMarks(): void {
  const version = getChromiumVersion();
  if (version === null) return;
  document.documentElement.dataset.chromiumVersion = String(version);
  if (isBelowTargetVersion()) document.documentElement.dataset.belowTargetVersion = "true";
}

// Reloading or leaving the page while a form holds unsaved edits asks first.
function useUnloadGuard(): void {
  const { status } = useSaveStatus();
  useEffect(() => {
    if (status !== "dirty") return;
    const onBeforeUnload = (event: BeforeUnloadEvent) => {
      event.preventDefault();
      event.returnValue = "";
    };
    window.addEventListener("beforeunload", onBeforeUnload);
    return () => window.removeEventListener("beforeunload", onBeforeUnload);
  }, [status]);
}

function ShellLayout({ children }: { children: ReactNode }) {
  const { settings } = useSettings();
  const saveAll = useSaveAllStep();
  useFrameShortcuts(saveAll);
  useUnloadGuard();
  return (
    <div className="pv-shell pv-frame-region" data-app-shell="">
      <MenuBar />
      <div className="pv-body-row">
        {settings.sidebarVisible && (
          <aside className="pv-sidebar pv-frame-region" data-sidebar="" style={{ width: clampSidebarWidth(settings.sidebarWidth) }} />
        )}
        <main className="pv-main" data-main-area="">
          {children}
        </main>
      </div>
      <StatusBar />
    </div>
  );
}

export function AppShell({ children }: { children: ReactNode }) {
  const [request, setRequest] = useState<SettingsRequest>({ open: false, tab: "general" });
  const openSettings = useCallback((tab?: string, section?: string, target?: unknown) => {
    setRequest({ open: true, tab: tab ?? "general", section, target });
  }, []);
  const closeSettings = useCallback(() => setRequest((r) => ({ ...r, open: false })), []);
  const trigger = useMemo(() => ({ openSettings, closeSettings }), [openSettings, closeSettings]);

  useEffect(() => {
    writeEngineMarks();
    if (!isDesktopShell()) return;
    return installDragRegion();
  }, []);

  return (
    <TextFieldMenuProvider>
      <SettingsTriggerContext.Provider value={trigger}>
        <TrashProvider>
          <EditorProvider>
            <SaveStatusProvider>
              <MobileNavigationProvider>
                <MobilePageHeaderProvider>
                  <ShellLayout>{children}</ShellLayout>
                </MobilePageHeaderProvider>
              </MobileNavigationProvider>
            </SaveStatusProvider>
          </EditorProvider>
        </TrashProvider>
        <SettingsDialog
          open={request.open}
          onOpenChange={(open) => setRequest((r) => ({ ...r, open }))}
          tab={request.tab}
          onTabChange={(tab) => setRequest((r) => ({ ...r, tab }))}
          section={request.section}
          target={request.target}
        />
      </SettingsTriggerContext.Provider>
    </TextFieldMenuProvider>
  );
}
