import { cx } from "./styles";

export function Separator({ orientation = "horizontal", className }: { orientation?: "horizontal" | "vertical"; className?: string }) {
  return <div role="separator" aria-orientation={orientation} data-slot="separator" className={cx("pv-separator", `pv-separator-${orientation}`, className)} />;
}
