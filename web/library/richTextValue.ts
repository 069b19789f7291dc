// The forms a stored body may take: nothing, JSON of a document, HTML, plain text, or a node.
import { type BodyNode, isPlainObject } from "./bodyDocument";

export type RichTextValue = string | BodyNode | null | undefined;

const HTML_START = /^\s*<(p|div|blockquote|h[1-6]|ul|ol|li|br|em|strong|span)(?=[\s>/])/i;

export type ClassifiedValue =
  | { kind: "empty" }
  | { kind: "node"; node: BodyNode }
  | { kind: "html"; html: string }
  | { kind: "text"; text: string };

export function parseJsonObject(text: string): Record<string, unknown> | null {
  const trimmed = text.trim();
  if (!trimmed.startsWith("{")) return null;
  try {
    const parsed: unknown = JSON.parse(trimmed);
    return isPlainObject(parsed) ? parsed : null;
  } catch {
    return null;
  }
}

export function classifyRichText(value: unknown): ClassifiedValue {
  if (value === null || value === undefined) return { kind: "empty" };
  if (typeof value === "string") {
    const parsed = parseJsonObject(value);
    if (parsed) return { kind: "node", node: parsed as unknown as BodyNode };
    if (HTML_START.test(value)) return { kind: "html", html: value };
    return { kind: "text", text: value };
  }
  if (isPlainObject(value)) return { kind: "node", node: value as unknown as BodyNode };
  return { kind: "empty" };
}

/** Simple stored HTML as text: block ends become blank lines, tags go. */
export function htmlToPlainText(html: string): string {
  return html
    .replace(/<br\s*\/?>/gi, "\n")
    .replace(/<\/(p|div|blockquote|h[1-6]|li|ul|ol|tr|table)\s*>/gi, "\n\n")
    .replace(/<[^>]*>/g, "")
    .replace(/&nbsp;/g, " ")
    .replace(/&lt;/g, "<")
    .replace(/&gt;/g, ">")
    .replace(/&quot;/g, '"')
    .replace(/&#39;/g, "'")
    .replace(/&amp;/g, "&")
    .replace(/\n{3,}/g, "\n\n")
    .trim();
}
