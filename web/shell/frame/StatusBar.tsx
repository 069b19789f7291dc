import { CircleAlert, CircleCheck, LoaderCircle } from "lucide-react";
import { useWordCount } from "../providers/WordCountProvider";
import { useSaveStatus } from "./SaveStatusProvider";
import type { SaveStatus } from "./saveStatus";

function SaveState({ status }: { status: SaveStatus }) {
  if (status === "dirty")
    return (
      <>
        <CircleAlert size={12} className="pv-warning" aria-hidden="true" />
        <span>未保存</span>
      </>
    );
  if (status === "saving")
    return (
      <>
        <LoaderCircle size={12} className="pv-spin pv-ink-muted" aria-hidden="true" />
        <span>保存中…</span>
      </>
    );
  return (
    <>
      <CircleCheck size={12} className="pv-ink-faint" aria-hidden="true" />
      <span>已保存</span>
    </>
  );
}

// The account-server buttons and the folder state join the left group when
// their modules land.
export function StatusBar() {
  const { wordCount } = useWordCount();
  const { status } = useSaveStatus();
  return (
    <footer className="pv-statusbar pv-frame-region" data-statusbar="">
      <div className="pv-statusbar-left" />
      <div className="pv-statusbar-right">
        <span>
          字数：<span className="pv-tabular">{wordCount}</span>
        </span>
        <span className="pv-statusbar-dot">·</span>
        <span className="pv-save-state" data-save-status={status}>
          <SaveState status={status} />
        </span>
      </div>
    </footer>
  );
}
