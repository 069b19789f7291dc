// Bodies as plain text, in every form they are stored in.
import { type BodyDocument, type BodyNode, isPlainObject } from "./bodyDocument";
import { classifyRichText, htmlToPlainText, parseJsonObject } from "./richTextValue";
import type { WorldEntry } from "./records";

function nodeText(node: BodyNode): string {
  if (node.type === "text") return typeof node.text === "string" ? node.text : "";
  if (node.type === "hardBreak") return "\n";
  if (node.type === "wikiLink" || node.type === "mention") {
    const label = node.attrs?.label;
    return typeof label === "string" ? label : "";
  }
  return Array.isArray(node.content) ? node.content.map(nodeText).join("") : "";
}

export function plainTextOf(value: unknown): string {
  const v = classifyRichText(value);
  switch (v.kind) {
    case "empty":
      return "";
    case "html":
      return htmlToPlainText(v.html);
    case "text":
      return v.text;
    case "node":
      if (v.node.type === "doc") return Array.isArray(v.node.content) ? v.node.content.map(nodeText).join("\n") : "";
      return nodeText(v.node);
  }
}

/** A world entry's body: its document, else its legacy content (parsed when JSON). */
export function worldBodyOf(entry: Pick<WorldEntry, "document" | "content">): BodyNode | string {
  if (isPlainObject(entry.document)) return entry.document;
  const content = typeof entry.content === "string" ? entry.content.trim() : "";
  if (!content) return "";
  return (parseJsonObject(content) as unknown as BodyNode | null) ?? content;
}

export function hasWorldBody(entry: Pick<WorldEntry, "document" | "content">): boolean {
  const body = worldBodyOf(entry);
  return typeof body !== "string" || body.trim() !== "";
}

export function worldBodyPatch(document: BodyDocument): { document: BodyDocument; content: string } {
  return { document, content: "" };
}

export type BodyKind = "character" | "event" | "country" | "world" | "city";

const FALLBACK_FIELDS: Record<Exclude<BodyKind, "world">, readonly string[]> = {
  city: ["summary"],
  event: ["summary", "content"],
  country: ["description", "system", "geography", "culture"],
  character: ["bio", "lifeStory"],
};

export function entityBodyText(kind: BodyKind, row: object): string {
  const r = row as Record<string, unknown>;
  if (kind === "world") return plainTextOf(worldBodyOf(r as Pick<WorldEntry, "document" | "content">)).trim();
  const fromDocument = plainTextOf(r.document).trim();
  if (fromDocument) return fromDocument;
  return FALLBACK_FIELDS[kind]
    .map((field) => plainTextOf(r[field]).trim())
    .filter((t) => t !== "")
    .join("\n\n")
    .trim();
}

export function collectDocImages(value: unknown): string[] {
  let doc: unknown = value;
  if (typeof value === "string") doc = parseJsonObject(value);
  const out: string[] = [];
  const walk = (node: unknown) => {
    if (!isPlainObject(node)) return;
    if (node.type === "imageBlock") {
      const src = (node.attrs as Record<string, unknown> | undefined)?.src;
      if (typeof src === "string" && src !== "") out.push(src);
    }
    if (Array.isArray(node.content)) node.content.forEach(walk);
  };
  walk(doc);
  return out;
}
