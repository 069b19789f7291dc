// A novel (a tree of world entries) as plain text or Markdown.
import { type BodyNode, isPlainObject } from "./bodyDocument";
import { worldBodyOf } from "./bodyText";
import { buildEntryTree, type EntryTreeNode } from "./entryTree";
import type { WorldEntry } from "./records";

export interface FlatChapter {
  title: string;
  depth: number;
  text: string;
  images?: string[];
}

type NovelRecord = Pick<WorldEntry, "id" | "parentId" | "order" | "title" | "document" | "content">;

const WRAP: Record<string, string> = { bold: "**", italic: "*", strike: "~~", code: "`" };

function inlineText(node: BodyNode, markdown: boolean): string {
  switch (node.type) {
    case "text": {
      let text = node.text ?? "";
      if (markdown) for (const mark of node.marks ?? []) if (WRAP[mark.type]) text = WRAP[mark.type] + text + WRAP[mark.type];
      return text;
    }
    case "mention":
    case "wikiLink": {
      const value = [node.attrs?.label, node.attrs?.raw].find((v) => typeof v === "string" && v !== "");
      return typeof value === "string" ? value.trim() : "";
    }
    case "hardBreak":
      return "\n";
    default:
      return (node.content ?? []).map((c) => inlineText(c, markdown)).join("");
  }
}

function blockPieces(node: BodyNode, markdown: boolean): string[] {
  switch (node.type) {
    case "paragraph":
      return [inlineText(node, markdown)];
    case "heading": {
      const text = inlineText(node, markdown);
      if (!markdown) return [text];
      const level = Math.min(6, Math.max(1, Math.trunc(Number(node.attrs?.level ?? 2)) || 1));
      return ["#".repeat(level) + " " + text];
    }
    case "imageBlock": {
      const src = node.attrs?.src;
      return markdown && typeof src === "string" && src !== "" ? [`![](${src})`] : [];
    }
    case "bulletList":
    case "orderedList":
      return (node.content ?? []).map(
        (item, i) => (node.type === "bulletList" ? "- " : `${i + 1}. `) + (item.content ?? []).map((b) => inlineText(b, markdown)).join(""),
      );
    case "blockquote": {
      const text = (node.content ?? []).map((b) => inlineText(b, markdown)).join("\n");
      return markdown ? text.split("\n").map((line) => "> " + line) : [text];
    }
    case "codeBlock": {
      const code = (node.content ?? []).map((t) => t.text ?? "").join("");
      return markdown ? ["```", code, "```"] : [code];
    }
    case "horizontalRule":
      return [markdown ? "---" : ""];
    default:
      return (node.content ?? []).flatMap((b) => blockPieces(b, markdown));
  }
}

function imagesOf(body: unknown): string[] {
  const out: string[] = [];
  const walk = (node: unknown) => {
    if (!isPlainObject(node)) return;
    if (node.type === "imageBlock" || node.type === "image") {
      const src = (node.attrs as Record<string, unknown> | undefined)?.src;
      if (typeof src === "string" && src.trim() !== "") out.push(src.trim());
    }
    if (Array.isArray(node.content)) node.content.forEach(walk);
  };
  walk(body);
  return out;
}

export function flattenNovel(records: readonly NovelRecord[], options: { markdown?: boolean } = {}): FlatChapter[] {
  const markdown = options.markdown === true;
  const out: FlatChapter[] = [];
  const visit = (node: EntryTreeNode, depth: number) => {
    const body = worldBodyOf(node.entry);
    const text =
      typeof body === "string"
        ? body.trim()
        : (body.content ?? []).flatMap((b) => blockPieces(b, markdown)).join(markdown ? "\n\n" : "\n").trim();
    const chapter: FlatChapter = { title: node.entry.title, depth, text };
    const images = typeof body === "string" ? [] : imagesOf(body);
    if (images.length > 0) chapter.images = images;
    out.push(chapter);
    node.children.forEach((child) => visit(child, depth + 1));
  };
  buildEntryTree(records as WorldEntry[]).forEach((root) => visit(root, 1));
  return out;
}

export function toMarkdown(chapters: readonly FlatChapter[], options: { title?: string } = {}): string {
  const parts: string[] = [];
  if (options.title) parts.push("# " + options.title);
  for (const c of chapters) {
    parts.push("#".repeat(Math.min(6, c.depth + 1)) + " " + c.title);
    if (c.text) parts.push(c.text);
  }
  return parts.join("\n\n").replace(/\n{3,}/g, "\n\n") + "\n";
}

export function toTxt(chapters: readonly FlatChapter[], options: { title?: string } = {}): string {
  const parts: string[] = [];
  if (options.title) parts.push(options.title);
  for (const c of chapters) {
    parts.push(c.title);
    if (c.text) parts.push(c.text);
  }
  return parts.join("\n\n") + "\n";
}
