import { Check } from "lucide-react";
import type { ButtonHTMLAttributes } from "react";
import { cx } from "./styles";

export function CheckboxBox({ checked, className }: { checked: boolean; className?: string }) {
  return (
    <span className={cx("pv-checkbox-box", checked && "pv-checkbox-box-on", className)} aria-hidden="true">
      {checked && <Check size={11} strokeWidth={2.5} />}
    </span>
  );
}

type CheckboxProps = Omit<ButtonHTMLAttributes<HTMLButtonElement>, "onChange"> & {
  checked: boolean;
  onCheckedChange: (checked: boolean) => void;
};

export function Checkbox({ checked, onCheckedChange, className, ...props }: CheckboxProps) {
  return (
    <button
      type="button"
      role="checkbox"
      aria-checked={checked}
      className={cx("pv-checkbox", className)}
      onClick={() => onCheckedChange(!checked)}
      {...props}
    >
      <CheckboxBox checked={checked} />
    </button>
  );
}
