import type { LucideIcon } from "lucide-react";
import { BTN_PRIMARY, EMPTY_STATE, cx } from "./styles";

interface ListEmptyStateProps {
  icon: LucideIcon;
  message: string;
  action?: { label: string; onClick: () => void };
  className?: string;
}

export function ListEmptyState({ icon: Icon, message, action, className }: ListEmptyStateProps) {
  return (
    <div className={cx(EMPTY_STATE, className)}>
      <Icon size={20} strokeWidth={2} className="pv-ink-faint" aria-hidden="true" />
      <p className="pv-empty-message">{message}</p>
      {action && (
        <button type="button" className={BTN_PRIMARY} onClick={action.onClick}>
          {action.label}
        </button>
      )}
    </div>
  );
}
