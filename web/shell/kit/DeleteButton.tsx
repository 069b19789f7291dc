import { CircleCheck, Trash2 } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { toast } from "sonner";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "./AlertDialog";
import { OVERLAY_ROUND_BTN, cx } from "./styles";

interface DeleteButtonProps {
  onDelete: () => unknown;
  label?: string;
  description?: string;
  tone?: "default" | "overlay";
}

const DONE_MS = 1500;

export function DeleteButton({
  onDelete,
  label = "删除",
  description = "删除后将移至回收站，可在回收站里恢复。",
  tone = "default",
}: DeleteButtonProps) {
  const [open, setOpen] = useState(false);
  const [done, setDone] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);

  const confirmDelete = async () => {
    setOpen(false);
    try {
      await onDelete();
    } catch {
      // The caller reports its own failure.
      return;
    }
    setDone(true);
    toast("已移至回收站");
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setDone(false), DONE_MS);
  };

  const Icon = done ? CircleCheck : Trash2;
  return (
    <>
      <button
        type="button"
        title={label}
        aria-label={label}
        className={cx(tone === "overlay" ? OVERLAY_ROUND_BTN : "pv-delete-btn", done && "pv-delete-done")}
        onClick={(e) => {
          e.stopPropagation();
          setOpen(true);
        }}
      >
        <Icon size={16} />
      </button>
      <AlertDialog open={open} onOpenChange={setOpen}>
        <AlertDialogContent onClick={(e) => e.stopPropagation()}>
          <AlertDialogHeader>
            <AlertDialogTitle>确认删除</AlertDialogTitle>
            <AlertDialogDescription>{description}</AlertDialogDescription>
          </AlertDialogHeader>
          <AlertDialogFooter>
            <AlertDialogCancel>取消</AlertDialogCancel>
            <AlertDialogAction
              onClick={(e) => {
                e.preventDefault();
                void confirmDelete();
              }}
            >
              删除
            </AlertDialogAction>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>
    </>
  );
}
