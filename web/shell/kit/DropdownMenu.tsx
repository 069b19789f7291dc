import * as RadixMenu from "@radix-ui/react-dropdown-menu";
import { ChevronRight } from "lucide-react";
import type { ComponentPropsWithoutRef } from "react";
import { getOverlayRoot } from "../providers/OverlayRoot";
import { MENU, MENU_ITEM, cx } from "./styles";

export const DropdownMenu = RadixMenu.Root;
export const DropdownMenuSub = RadixMenu.Sub;

export function DropdownMenuTrigger({ className, ...props }: ComponentPropsWithoutRef<typeof RadixMenu.Trigger>) {
  return <RadixMenu.Trigger className={cx("pv-menu-trigger", className)} {...props} />;
}

export function DropdownMenuContent({ className, sideOffset = 4, align = "start", ...props }: ComponentPropsWithoutRef<typeof RadixMenu.Content>) {
  return (
    <RadixMenu.Portal container={getOverlayRoot()}>
      <RadixMenu.Content sideOffset={sideOffset} align={align} className={cx(MENU, "pv-dropdown-content", className)} {...props} />
    </RadixMenu.Portal>
  );
}

export function DropdownMenuItem({ className, ...props }: ComponentPropsWithoutRef<typeof RadixMenu.Item>) {
  return <RadixMenu.Item className={cx(MENU_ITEM, "pv-dropdown-item", className)} {...props} />;
}

export function DropdownMenuSeparator({ className, ...props }: ComponentPropsWithoutRef<typeof RadixMenu.Separator>) {
  return <RadixMenu.Separator className={cx("pv-menu-separator", className)} {...props} />;
}

export function DropdownMenuShortcut({ className, ...props }: ComponentPropsWithoutRef<"span">) {
  return <span className={cx("pv-menu-shortcut", className)} {...props} />;
}

export function DropdownMenuSubTrigger({ className, children, ...props }: ComponentPropsWithoutRef<typeof RadixMenu.SubTrigger>) {
  return (
    <RadixMenu.SubTrigger className={cx(MENU_ITEM, "pv-dropdown-item", className)} {...props}>
      {children}
      <ChevronRight size={12} className="pv-menu-chevron" />
    </RadixMenu.SubTrigger>
  );
}

export function DropdownMenuSubContent({ className, sideOffset = 4, alignOffset = -4, ...props }: ComponentPropsWithoutRef<typeof RadixMenu.SubContent>) {
  return (
    <RadixMenu.Portal container={getOverlayRoot()}>
      <RadixMenu.SubContent sideOffset={sideOffset} alignOffset={alignOffset} className={cx(MENU, "pv-dropdown-content", className)} {...props} />
    </RadixMenu.Portal>
  );
}
