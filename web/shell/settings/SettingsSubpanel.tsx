import { ChevronLeft, ChevronRight } from "lucide-react";
import type { ReactNode } from "react";

// A row that opens a sub-page of a settings tab.
export function SettingsNavRow({ label, onClick }: { label: string; onClick: () => void }) {
  return (
    <button type="button" className="pv-settings-nav-row" onClick={onClick}>
      <span>{label}</span>
      <ChevronRight size={14} aria-hidden="true" />
    </button>
  );
}

export function SettingsSubpanel({ title, onBack, children }: { title: string; onBack: () => void; children: ReactNode }) {
  return (
    <div className="pv-settings-subpanel">
      <div className="pv-settings-subpanel-head">
        <button type="button" className="pv-btn pv-btn-quiet" onClick={onBack}>
          <ChevronLeft size={14} aria-hidden="true" />
          返回
        </button>
        <span className="pv-settings-subpanel-title">{title}</span>
      </div>
      {children}
    </div>
  );
}
