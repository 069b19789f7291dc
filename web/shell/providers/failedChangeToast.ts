import { toast } from "sonner";

export const REPEAT_WINDOW_MS = 1500;
const MEMORY_LIMIT = 50;

export interface FailureToaster {
  (failure: unknown): void;
}

export function failureText(failure: unknown): string {
  const text = failure instanceof Error ? failure.message : String(failure);
  return text.trim();
}

// Shows each failed change once per 1.5 s per text; the memory is cleared
// wholesale once it holds more than 50 texts.
export function createFailedChangeToaster(
  show: (title: string, description: string) => void = (title, description) => toast.error(title, { description }),
  now: () => number = Date.now,
): FailureToaster {
  const shownAt = new Map<string, number>();
  return (failure) => {
    const text = failureText(failure);
    const t = now();
    const last = shownAt.get(text);
    if (last !== undefined && t - last < REPEAT_WINDOW_MS) return;
    shownAt.set(text, t);
    if (shownAt.size > MEMORY_LIMIT) shownAt.clear();
    show("操作没有完成", text || "发生了未知错误");
  };
}
