// Bodies of rows as the Markdown part of their folder files.
import { type BodyDocument, type BodyNode, isPlainObject } from "./bodyDocument";
import { documentToMarkdown, markdownAddress, type WriterResult } from "./markdownWriter";
import { parseJsonObject } from "./richTextValue";

export type EntityKind = "character" | "country" | "event" | "worldEntry" | "tag" | "period";

export function documentOfEntity(kind: string, row: object): BodyDocument | null {
  const r = row as { document?: unknown; content?: unknown };
  if (isPlainObject(r.document)) return r.document as unknown as BodyDocument;
  if (kind === "worldEntry" && typeof r.content === "string" && r.content.trim() !== "") {
    return parseJsonObject(r.content) as unknown as BodyDocument | null;
  }
  return null;
}

/**
 * Pictures in files: the stored reference as it is, bracketed when it holds
 * blanks or parentheses so that it still reads back as a picture.
 */
export function fileImageSerializer(node: BodyNode): string | null {
  const src = typeof node.attrs?.src === "string" ? node.attrs.src : "";
  return src ? "![](" + markdownAddress(src) + ")" : null;
}

export function serializeBody(kind: EntityKind, row: object, serializeLink: (node: BodyNode) => string | null): WriterResult | null {
  if (kind === "tag" || kind === "period") return null;
  const doc = documentOfEntity(kind, row);
  if (!doc) return null;
  return documentToMarkdown(doc, { serializeLink, serializeImage: fileImageSerializer });
}

export type TitleLookup = (kind: string, id: number) => string | null | undefined;

export function createLinkSerializer(titleOf: TitleLookup, fileNameOf?: TitleLookup): (node: BodyNode) => string | null {
  return (node) => {
    const raw = node.attrs?.raw;
    if (typeof raw === "string" && raw !== "") return "[[" + raw + "]]";
    const kind = node.type === "wikiLink" ? "worldEntry" : String(node.attrs?.entityType ?? "");
    const id = parseInt(String(node.attrs?.id ?? ""), 10);
    const label = typeof node.attrs?.label === "string" ? node.attrs.label : "";
    const name = (Number.isNaN(id) ? "" : titleOf(kind, id)) || label;
    if (!name) return null;
    const file = Number.isNaN(id) ? "" : fileNameOf?.(kind, id) ?? "";
    return file && file !== name ? `[[${file}|${name}]]` : `[[${name}]]`;
  };
}
