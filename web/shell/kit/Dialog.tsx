import * as RadixDialog from "@radix-ui/react-dialog";
import { X } from "lucide-react";
import type { ComponentPropsWithoutRef, ReactNode } from "react";
import { getOverlayRoot } from "../providers/OverlayRoot";
import { ICON_BTN, cx } from "./styles";

export const Dialog = RadixDialog.Root;
export const DialogTrigger = RadixDialog.Trigger;
export const DialogClose = RadixDialog.Close;

type ContentProps = ComponentPropsWithoutRef<typeof RadixDialog.Content> & { showCloseButton?: boolean };

export function DialogContent({ className, children, showCloseButton = true, ...props }: ContentProps) {
  return (
    <RadixDialog.Portal container={getOverlayRoot()}>
      <RadixDialog.Overlay className="pv-dialog-overlay" />
      <RadixDialog.Content className={cx("pv-float-skin pv-round-panel pv-dialog-content", className)} {...props}>
        {children}
        {showCloseButton && (
          <RadixDialog.Close className={cx(ICON_BTN, "pv-dialog-close")} aria-label="关闭">
            <X size={16} />
          </RadixDialog.Close>
        )}
      </RadixDialog.Content>
    </RadixDialog.Portal>
  );
}

export function DialogHeader({ className, children }: { className?: string; children?: ReactNode }) {
  return <div className={cx("pv-dialog-header", className)}>{children}</div>;
}

export function DialogFooter({ className, children }: { className?: string; children?: ReactNode }) {
  return <div className={cx("pv-dialog-footer", className)}>{children}</div>;
}

export function DialogTitle({ className, ...props }: ComponentPropsWithoutRef<typeof RadixDialog.Title>) {
  return <RadixDialog.Title className={cx("pv-dialog-title", className)} {...props} />;
}

export function DialogDescription({ className, ...props }: ComponentPropsWithoutRef<typeof RadixDialog.Description>) {
  return <RadixDialog.Description className={cx("pv-dialog-description", className)} {...props} />;
}
