// Simple stored HTML (older bodies, legacy chapters) as a body document.
import type { BodyDocument, BodyMark, BodyNode } from "./bodyDocument";

export interface HtmlToDocResult {
  doc: BodyDocument;
  degraded: boolean;
}

const MARK_OF: Record<string, string> = { strong: "bold", b: "bold", em: "italic", i: "italic", s: "strike", del: "strike", code: "code" };

const finish = (blocks: BodyNode[]): BodyDocument => ({ type: "doc", content: blocks.length > 0 ? blocks : [{ type: "paragraph" }] });

function textNode(text: string, marks: readonly string[]): BodyNode {
  return marks.length > 0 ? { type: "text", text, marks: marks.map((type): BodyMark => ({ type })) } : { type: "text", text };
}

function withContent(type: string, content: BodyNode[], attrs?: Record<string, unknown>): BodyNode {
  const node: BodyNode = attrs ? { type, attrs } : { type };
  if (content.length > 0) node.content = content;
  return node;
}

function domInline(el: Node, marks: readonly string[], out: BodyNode[]) {
  for (const child of Array.from(el.childNodes)) {
    if (child.nodeType === 3) {
      const text = child.textContent ?? "";
      if (text.trim() !== "" || text === " ") out.push(textNode(text, marks));
    } else if (child.nodeType === 1) {
      const mark = MARK_OF[(child as Element).tagName.toLowerCase()];
      domInline(child, mark ? [...marks, mark] : marks, out);
    }
  }
}

const inlineOf = (el: Node): BodyNode[] => {
  const out: BodyNode[] = [];
  domInline(el, [], out);
  return out;
};

function domBlock(el: Element): BodyNode | null {
  const tag = el.tagName.toLowerCase();
  switch (tag) {
    case "ul":
    case "ol": {
      const items = Array.from(el.children).filter((c) => c.tagName.toLowerCase() === "li");
      if (items.length === 0) return null;
      return {
        type: tag === "ul" ? "bulletList" : "orderedList",
        content: items.map((li) => ({ type: "listItem", content: [withContent("paragraph", inlineOf(li))] })),
      };
    }
    case "h1":
    case "h2":
    case "h3":
      return withContent("heading", inlineOf(el), { level: Number(tag[1]) });
    case "blockquote":
      return { type: "blockquote", content: [withContent("paragraph", inlineOf(el))] };
    case "pre":
      return { type: "codeBlock", content: [{ type: "text", text: el.textContent ?? "" }] };
    default:
      return withContent("paragraph", inlineOf(el));
  }
}

/** Inline runs of the pattern fallback: marks from tags, "\n" for breaks. */
function patternInline(html: string): BodyNode[] {
  const out: BodyNode[] = [];
  const marks: string[] = [];
  const tagPattern = /<\s*(\/?)\s*([a-zA-Z0-9]+)[^>]*>/g;
  let last = 0;
  for (const m of html.matchAll(tagPattern)) {
    const text = html.slice(last, m.index);
    if (text) out.push(textNode(text, marks));
    last = (m.index ?? 0) + m[0].length;
    const name = m[2].toLowerCase();
    if (name === "br") {
      out.push(textNode("\n", marks));
      continue;
    }
    const mark = MARK_OF[name];
    if (!mark) continue;
    if (m[1]) {
      const i = marks.lastIndexOf(mark);
      if (i >= 0) marks.splice(i, 1);
    } else marks.push(mark);
  }
  const tail = html.slice(last);
  if (tail) out.push(textNode(tail, marks));
  return out;
}

const stripTags = (html: string) => html.replace(/<[^>]*>/g, "");

function patternFallback(html: string): BodyDocument {
  const blocks: BodyNode[] = [];
  const loose = (text: string) => {
    const plain = stripTags(text).trim();
    if (plain) blocks.push({ type: "paragraph", content: [{ type: "text", text: plain }] });
  };
  const blockPattern = /<(p|h[1-3]|ul|ol|blockquote|pre)\b[^>]*>([\s\S]*?)<\/\1\s*>/gi;
  let last = 0;
  for (const m of html.matchAll(blockPattern)) {
    loose(html.slice(last, m.index));
    last = (m.index ?? 0) + m[0].length;
    const tag = m[1].toLowerCase();
    const inner = m[2];
    if (tag === "ul" || tag === "ol") {
      const items = [...inner.matchAll(/<li\b[^>]*>([\s\S]*?)(?:<\/li\s*>|(?=<li\b)|$)/gi)];
      if (items.length > 0) {
        blocks.push({
          type: tag === "ul" ? "bulletList" : "orderedList",
          content: items.map((li) => ({ type: "listItem", content: [withContent("paragraph", patternInline(li[1]))] })),
        });
      }
    } else if (tag.startsWith("h")) blocks.push(withContent("heading", patternInline(inner), { level: Number(tag[1]) }));
    else if (tag === "blockquote") blocks.push({ type: "blockquote", content: [withContent("paragraph", patternInline(inner))] });
    else if (tag === "pre") blocks.push({ type: "codeBlock", content: [{ type: "text", text: stripTags(inner) }] });
    else blocks.push(withContent("paragraph", patternInline(inner)));
  }
  loose(html.slice(last));
  return finish(blocks);
}

export function htmlToDoc(html: string, parser: { parseFromString(text: string, type: "text/html"): Document } | null = defaultParser()): HtmlToDocResult {
  const text = html.trim();
  if (!text) return { doc: finish([]), degraded: false };
  if (!parser) return { doc: patternFallback(text), degraded: true };
  const body = parser.parseFromString(text, "text/html").body;
  const blocks: BodyNode[] = [];
  for (const child of Array.from(body.childNodes)) {
    if (child.nodeType === 3) {
      const trimmed = (child.textContent ?? "").trim();
      if (trimmed) blocks.push({ type: "paragraph", content: [{ type: "text", text: trimmed }] });
    } else if (child.nodeType === 1) {
      const block = domBlock(child as Element);
      if (block) blocks.push(block);
    }
  }
  return { doc: finish(blocks), degraded: false };
}

function defaultParser() {
  return typeof DOMParser === "undefined" ? null : new DOMParser();
}
