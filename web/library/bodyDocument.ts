// The stored JSON form of a rich-text body, shared with the editor.

export interface BodyMark {
  type: string;
  attrs?: Record<string, unknown>;
}

export interface BodyNode {
  type: string;
  attrs?: Record<string, unknown>;
  content?: readonly BodyNode[];
  text?: string;
  marks?: BodyMark[];
}

export interface BodyDocument extends BodyNode {
  type: "doc";
  content: readonly BodyNode[];
}

/** Canonical order of marks; unknown types sort last. */
export const MARK_ORDER = ["link", "small", "underline", "strike", "italic", "bold", "code"] as const;

export function markRank(type: string): number {
  const i = (MARK_ORDER as readonly string[]).indexOf(type);
  return i < 0 ? MARK_ORDER.length : i;
}

export function sortMarks(marks: readonly BodyMark[]): BodyMark[] {
  return marks
    .map((m, i) => ({ m, i }))
    .sort((a, b) => markRank(a.m.type) - markRank(b.m.type) || a.i - b.i)
    .map((x) => x.m);
}

export function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export function isBodyDocument(value: unknown): value is BodyDocument {
  return isPlainObject(value) && value.type === "doc" && Array.isArray(value.content);
}

export function emptyDocument(): BodyDocument {
  return { type: "doc", content: [{ type: "paragraph" }] };
}

export function attrOf(node: BodyNode, name: string): unknown {
  return node.attrs ? node.attrs[name] : undefined;
}
