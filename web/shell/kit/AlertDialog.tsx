import * as RadixAlert from "@radix-ui/react-alert-dialog";
import type { ComponentPropsWithoutRef, ReactNode } from "react";
import { getOverlayRoot } from "../providers/OverlayRoot";
import { BTN_DANGER, BTN_QUIET, PAGE_TITLE, cx } from "./styles";

export const AlertDialog = RadixAlert.Root;
export const AlertDialogTrigger = RadixAlert.Trigger;

export function AlertDialogContent({ className, ...props }: ComponentPropsWithoutRef<typeof RadixAlert.Content>) {
  return (
    <RadixAlert.Portal container={getOverlayRoot()}>
      <RadixAlert.Overlay className="pv-dialog-overlay pv-alert-overlay" />
      <RadixAlert.Content data-slot="alert-dialog-content" className={cx("pv-float-skin pv-round-panel pv-alert-content", className)} {...props} />
    </RadixAlert.Portal>
  );
}

export function AlertDialogHeader({ className, children }: { className?: string; children?: ReactNode }) {
  return <div className={cx("pv-dialog-header", className)}>{children}</div>;
}

export function AlertDialogFooter({ className, children }: { className?: string; children?: ReactNode }) {
  return <div className={cx("pv-dialog-footer", className)}>{children}</div>;
}

export function AlertDialogTitle({ className, ...props }: ComponentPropsWithoutRef<typeof RadixAlert.Title>) {
  return <RadixAlert.Title className={cx(PAGE_TITLE, className)} {...props} />;
}

export function AlertDialogDescription({ className, ...props }: ComponentPropsWithoutRef<typeof RadixAlert.Description>) {
  return <RadixAlert.Description className={cx("pv-dialog-description", className)} {...props} />;
}

export function AlertDialogCancel({ className, ...props }: ComponentPropsWithoutRef<typeof RadixAlert.Cancel>) {
  return <RadixAlert.Cancel className={cx(BTN_QUIET, className)} {...props} />;
}

export function AlertDialogAction({ className, ...props }: ComponentPropsWithoutRef<typeof RadixAlert.Action>) {
  return <RadixAlert.Action className={cx(BTN_DANGER, className)} {...props} />;
}
