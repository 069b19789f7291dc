import type { ButtonHTMLAttributes, ReactNode } from "react";
import { OVERLAY_ROUND_BTN, cx } from "./styles";

type Props = ButtonHTMLAttributes<HTMLButtonElement> & { label: string; children?: ReactNode };

export function OverlayIconButton({ label, children, className, ...props }: Props) {
  return (
    <button type="button" aria-label={label} title={label} className={cx(OVERLAY_ROUND_BTN, className)} {...props}>
      {children}
    </button>
  );
}
