// Markdown back into a body document, wiki links resolved, the fallback block preferred.
import type { Token } from "markdown-it";
import { type BodyDocument, type BodyMark, type BodyNode, isPlainObject, sortMarks } from "./bodyDocument";
import { markdownParser } from "./markdownParser";
import { parseWikiLink, type WikiLink } from "./wikiLinks";

export interface ResolvedLink {
  type: "mention" | "wikiLink";
  attrs: Record<string, unknown>;
}

export type LinkResolver = (link: WikiLink) => ResolvedLink | null;

export interface ReadOptions {
  resolveLink?: LinkResolver;
}

export const FALLBACK_INFO = "pv-document";

export const IMAGE_ENDINGS = [".png", ".jpg", ".jpeg", ".gif", ".webp", ".svg", ".avif", ".bmp", ".heic", ".heif"];

function fallbackDocument(content: string): BodyDocument {
  let parsed: unknown;
  try {
    parsed = JSON.parse(content);
  } catch (err) {
    throw new Error(`pv-document 兜底块不是合法 JSON：${err instanceof Error ? err.message : String(err)}`);
  }
  if (!isPlainObject(parsed)) throw new Error("pv-document 兜底块顶层不是对象");
  if (parsed.type !== "doc" || !Array.isArray(parsed.content)) {
    throw new Error('pv-document 兜底块缺少 type "doc" 或 content 列表');
  }
  return parsed as unknown as BodyDocument;
}

function sameMarks(a: readonly BodyMark[] | undefined, b: readonly BodyMark[] | undefined): boolean {
  const x = a ?? [];
  const y = b ?? [];
  return x.length === y.length && x.every((m, i) => m.type === y[i].type && JSON.stringify(m.attrs ?? null) === JSON.stringify(y[i].attrs ?? null));
}

/** Drops empty texts and joins neighbouring texts with the same marks. */
export function normalizeInline(nodes: readonly BodyNode[]): BodyNode[] {
  const out: BodyNode[] = [];
  for (const node of nodes) {
    if (node.type === "text" && !node.text) continue;
    const last = out[out.length - 1];
    if (node.type === "text" && last && last.type === "text" && sameMarks(last.marks, node.marks)) {
      out[out.length - 1] = { ...last, text: (last.text ?? "") + node.text };
    } else out.push(node);
  }
  return out;
}

function textNode(text: string, marks: readonly BodyMark[]): BodyNode {
  return marks.length > 0 ? { type: "text", text, marks: [...marks] } : { type: "text", text };
}

const WIKI = /(!?)\[\[([^[\]\n]+?)\]\]/g;

class InlineReader {
  private active: BodyMark[] = [];
  // Per opener: whether it really opened a mark, so a skipped opener's
  // closing closes nothing.
  private openStacks = new Map<string, boolean[]>();
  readonly nodes: BodyNode[] = [];

  constructor(private readonly resolveLink: LinkResolver | undefined) {}

  private marks(): BodyMark[] {
    return sortMarks(this.active);
  }

  private open(mark: BodyMark) {
    const stack = this.openStacks.get(mark.type) ?? [];
    const opened = !this.active.some((m) => m.type === mark.type);
    if (opened) this.active.push(mark);
    stack.push(opened);
    this.openStacks.set(mark.type, stack);
  }

  private close(type: string) {
    const opened = this.openStacks.get(type)?.pop();
    if (!opened) return;
    for (let i = this.active.length - 1; i >= 0; i--) {
      if (this.active[i].type === type) {
        this.active.splice(i, 1);
        break;
      }
    }
  }

  private literal(text: string) {
    if (!text.includes("\n")) {
      this.nodes.push(textNode(text, this.marks()));
      return;
    }
    text.split("\n").forEach((line, i) => {
      if (i > 0) this.nodes.push({ type: "hardBreak" });
      const cleaned = (i > 0 ? line.replace(/^[ \t]+/, "") : line).replace(/[ \t]+$/, "");
      this.nodes.push(textNode(cleaned, this.marks()));
    });
  }

  /** Plain text with its wiki links and picture embeds. */
  private text(text: string) {
    let last = 0;
    for (const m of text.matchAll(WIKI)) {
      const index = m.index ?? 0;
      if (index > last) this.literal(text.slice(last, index));
      last = index + m[0].length;
      const inner = m[2];
      if (m[1] === "!") {
        const name = inner.trim();
        if (IMAGE_ENDINGS.some((e) => name.toLowerCase().endsWith(e))) {
          this.nodes.push({ type: "imageBlock", attrs: { src: name, width: null } });
        } else this.literal(m[0]);
        continue;
      }
      const link = parseWikiLink(inner);
      const resolved = this.resolveLink ? this.resolveLink(link) : null;
      if (resolved) {
        const attrs = { ...resolved.attrs };
        if (typeof attrs.raw !== "string" || attrs.raw === "") attrs.raw = link.raw;
        const linkMarks = this.marks();
        const node: BodyNode = { type: resolved.type, attrs };
        if (linkMarks.length > 0) node.marks = linkMarks;
        this.nodes.push(node);
      } else {
        this.literal(link.alias ?? (link.target !== "" ? link.target : m[0]));
      }
    }
    if (last < text.length) this.literal(text.slice(last));
  }

  private html(content: string) {
    const tag = /^<\s*(\/?)\s*(small|u|br)\s*(\/?)\s*>$/i.exec(content.trim());
    if (!tag) return this.literal(content);
    const [, closing, name, selfClosing] = tag;
    const lower = name.toLowerCase();
    if (lower === "br") {
      if (closing) return this.literal(content);
      this.nodes.push({ type: "hardBreak" });
      return;
    }
    if (selfClosing) return this.literal(content);
    const type = lower === "u" ? "underline" : "small";
    if (closing) this.close(type);
    else this.open({ type });
  }

  read(tokens: readonly Token[]) {
    let pending = "";
    const flush = () => {
      if (pending) this.text(pending);
      pending = "";
    };
    for (const t of tokens) {
      if (t.type === "text") {
        pending += t.content;
        continue;
      }
      flush();
      switch (t.type) {
        case "text_special":
          this.literal(t.content);
          break;
        case "strong_open":
          this.open({ type: "bold" });
          break;
        case "strong_close":
          this.close("bold");
          break;
        case "em_open":
          this.open({ type: "italic" });
          break;
        case "em_close":
          this.close("italic");
          break;
        case "s_open":
          this.open({ type: "strike" });
          break;
        case "s_close":
          this.close("strike");
          break;
        case "link_open":
          this.open({ type: "link", attrs: { href: t.attrGet("href") ?? "", title: t.attrGet("title") ?? null } });
          break;
        case "link_close":
          this.close("link");
          break;
        case "code_inline":
          this.nodes.push({ type: "text", text: t.content, marks: sortMarks([...this.active, { type: "code" }]) });
          break;
        case "softbreak":
        case "hardbreak":
          this.nodes.push({ type: "hardBreak" });
          break;
        case "image": {
          const src = t.attrGet("src") ?? "";
          if (src) this.nodes.push({ type: "imageBlock", attrs: { src, width: null } });
          else this.literal(t.content);
          break;
        }
        case "html_inline":
          this.html(t.content);
          break;
        default:
          if (t.content) this.literal(t.content);
      }
    }
    flush();
  }
}

export function readInline(token: Token | undefined, resolveLink: LinkResolver | undefined): BodyNode[] {
  const reader = new InlineReader(resolveLink);
  reader.read(token?.children ?? []);
  const nodes = normalizeInline(reader.nodes);
  while (nodes.length > 0 && nodes[nodes.length - 1].type === "hardBreak") nodes.pop();
  return nodes;
}

const CHECKBOX = /^\[([ xX])\](?:\s+|$)/;

class BlockReader {
  private pos = 0;

  constructor(
    private readonly tokens: readonly Token[],
    private readonly lines: readonly string[],
    private readonly resolveLink: LinkResolver | undefined,
  ) {}

  /** Blocks until the closing token of the given type (or the end). */
  blocks(until?: string): BodyNode[] {
    const out: BodyNode[] = [];
    while (this.pos < this.tokens.length) {
      const t = this.tokens[this.pos];
      if (until && t.type === until) {
        this.pos++;
        break;
      }
      const node = this.block();
      if (node) out.push(node);
    }
    return out;
  }

  private skipTo(closing: string) {
    let depth = 0;
    const opening = closing.replace(/_close$/, "_open");
    while (this.pos < this.tokens.length) {
      const t = this.tokens[this.pos++];
      if (t.type === opening) depth++;
      else if (t.type === closing) {
        if (depth === 0) return;
        depth--;
      }
    }
  }

  private block(): BodyNode | null {
    const t = this.tokens[this.pos++];
    switch (t.type) {
      case "paragraph_open": {
        const inline = readInline(this.tokens[this.pos], this.resolveLink);
        this.skipTo("paragraph_close");
        if (inline.length === 0) return null;
        if (inline.length === 1 && inline[0].type === "imageBlock") return inline[0];
        return { type: "paragraph", content: inline };
      }
      case "heading_open": {
        const level = Math.min(4, Number(t.tag.slice(1)) || 1);
        const inline = readInline(this.tokens[this.pos], this.resolveLink);
        this.skipTo("heading_close");
        const node: BodyNode = { type: "heading", attrs: { level } };
        if (inline.length > 0) node.content = inline;
        return node;
      }
      case "blockquote_open": {
        const content = this.blocks("blockquote_close");
        return { type: "blockquote", content: content.length > 0 ? content : [{ type: "paragraph" }] };
      }
      case "bullet_list_open":
        return this.list("bulletList", "bullet_list_close");
      case "ordered_list_open": {
        const list = this.list("orderedList", "ordered_list_close");
        const start = Number(t.attrGet("start") ?? 1);
        if (Number.isFinite(start) && start !== 1) list.attrs = { start };
        return list;
      }
      case "fence":
      case "code_block": {
        const language = t.type === "fence" ? (t.info.trim().split(/\s+/)[0] ?? "") : "";
        const code = t.content.replace(/\n$/, "");
        const node: BodyNode = { type: "codeBlock", attrs: { language } };
        if (code) node.content = [{ type: "text", text: code }];
        return node;
      }
      case "hr":
        return { type: "horizontalRule" };
      case "table_open":
        return this.table(t);
      case "html_block":
        return this.htmlBlock(t.content);
      default:
        if (t.nesting === 1) this.skipTo(t.type.replace(/_open$/, "_close"));
        return null;
    }
  }

  private list(type: "bulletList" | "orderedList", closing: string): BodyNode {
    const items: BodyNode[] = [];
    let anyCheckbox = false;
    while (this.pos < this.tokens.length) {
      const t = this.tokens[this.pos++];
      if (t.type === closing) break;
      if (t.type !== "list_item_open") continue;
      const content = this.blocks("list_item_close");
      const item: BodyNode = { type: "listItem", content: content.length > 0 ? content : [{ type: "paragraph" }] };
      if (type === "bulletList" && this.takeCheckbox(item)) anyCheckbox = true;
      items.push(item);
    }
    if (!anyCheckbox) {
      for (const item of items) delete item.attrs;
      return { type, content: items };
    }
    return {
      type: "taskList",
      content: items.map((item) => ({ type: "taskItem", attrs: { checked: item.attrs?.checked === true }, content: item.content })),
    };
  }

  /** Takes a leading "[ ]" or "[x]" off the item's first paragraph. */
  private takeCheckbox(item: BodyNode): boolean {
    const first = item.content?.[0];
    if (!first || first.type !== "paragraph") return false;
    const lead = first.content?.[0];
    if (!lead || lead.type !== "text" || lead.marks) return false;
    const m = CHECKBOX.exec(lead.text ?? "");
    if (!m) return false;
    const rest = (lead.text ?? "").slice(m[0].length);
    const content = rest ? [{ ...lead, text: rest }, ...first.content!.slice(1)] : first.content!.slice(1);
    const paragraph: BodyNode = { type: "paragraph" };
    if (content.length > 0) paragraph.content = content;
    item.content = [paragraph, ...item.content!.slice(1)];
    item.attrs = { checked: m[1] !== " " };
    return true;
  }

  private table(open: Token): BodyNode | null {
    const rows: BodyNode[] = [];
    let row: BodyNode[] | null = null;
    while (this.pos < this.tokens.length) {
      const t = this.tokens[this.pos++];
      if (t.type === "table_close") break;
      if (t.type === "tr_open") row = [];
      else if (t.type === "tr_close" && row) {
        rows.push({ type: "tableRow", content: row });
        row = null;
      } else if ((t.type === "th_open" || t.type === "td_open") && row) {
        const inline = readInline(this.tokens[this.pos], this.resolveLink);
        this.skipTo(t.type === "th_open" ? "th_close" : "td_close");
        const paragraph: BodyNode = { type: "paragraph" };
        if (inline.length > 0) paragraph.content = inline;
        row.push({
          type: t.type === "th_open" ? "tableHeader" : "tableCell",
          attrs: { colspan: 1, rowspan: 1, colwidth: null },
          content: [paragraph],
        });
      }
    }
    if (rows.length === 0) return null;
    let rawSeparator: string | null = null;
    if (open.map) {
      const line = (this.lines[open.map[0] + 1] ?? "").trim();
      if (line.includes("-") && /^[ |:-]+$/.test(line)) rawSeparator = line;
    }
    return { type: "table", attrs: { rawSeparator }, content: rows };
  }

  private htmlBlock(content: string): BodyNode | null {
    const lines = content
      .trim()
      .split("\n")
      .map((line, i) => (i > 0 ? line.replace(/^[ \t]+/, "") : line))
      .filter((line) => line !== "");
    if (lines.length === 0) return null;
    const nodes: BodyNode[] = [];
    lines.forEach((line, i) => {
      if (i > 0) nodes.push({ type: "hardBreak" });
      nodes.push({ type: "text", text: line });
    });
    return { type: "paragraph", content: nodes };
  }
}

export function markdownToDocument(markdown: string, options: ReadOptions = {}): BodyDocument {
  const tokens = markdownParser().parse(markdown, {});
  const fallback = tokens.find((t) => t.type === "fence" && t.info.trim() === FALLBACK_INFO && t.content.trim() !== "");
  if (fallback) return fallbackDocument(fallback.content);
  const reader = new BlockReader(tokens, markdown.split(/\r?\n/), options.resolveLink);
  const content = reader.blocks();
  return { type: "doc", content: content.length > 0 ? content : [{ type: "paragraph" }] };
}
