import { useCallback, useRef } from "react";
import { toast } from "sonner";
import { useFrameActions } from "../seams/frameActions";
import { useSaveStatus } from "./SaveStatusProvider";

// Ctrl+S and the File menu's "保存": save everything that is waiting, and say
// so when there was nothing to save.
export function useSaveAllStep(): () => Promise<void> {
  const { status, requestSave } = useSaveStatus();
  const actions = useFrameActions();
  const latest = useRef({ status, requestSave, actions });
  latest.current = { status, requestSave, actions };
  return useCallback(async () => {
    const { status: before, requestSave: save, actions: a } = latest.current;
    const busy = before === "dirty" || before === "saving";
    await save();
    try {
      await a.flushDrafts?.();
    } catch (error) {
      console.error("[save] flushing drafts failed:", error);
    }
    try {
      await a.flushFolder?.();
    } catch {
      // The folder provider reports its own failure.
    }
    let uploaded = false;
    try {
      uploaded = a.syncUpload ? await a.syncUpload() : false;
    } catch {
      uploaded = true;
    }
    if (!uploaded && !busy) toast("没有需要保存的改动", { description: "笔记与章节是自动保存的" });
  }, []);
}
