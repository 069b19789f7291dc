// A body document as Markdown. Whatever Markdown cannot carry is recorded,
// and the whole document is then appended as a "pv-document" block.
import { type BodyMark, type BodyNode, isPlainObject, sortMarks } from "./bodyDocument";
import { FALLBACK_INFO, markdownToDocument, normalizeInline } from "./markdownReader";
import { markdownParser } from "./markdownParser";

export interface WriterResult {
  markdown: string;
  hasFallback: boolean;
  unsupported: string[];
}

export interface WriterOptions {
  serializeLink: (node: BodyNode) => string | null;
  serializeImage?: (node: BodyNode) => string | null;
}

const WRITTEN_MARKS = new Set(["bold", "italic", "strike", "underline", "small", "link"]);

/** An address as written in "![](…)" or "[…](…)": bracketed when it needs it. */
export function markdownAddress(src: string): string {
  return /[\s()<>]/.test(src) ? "<" + src.replace(/[<>]/g, "") + ">" : src;
}

function longestRun(text: string, ch: string): number {
  let best = 0;
  let run = 0;
  for (const c of text) {
    run = c === ch ? run + 1 : 0;
    if (run > best) best = run;
  }
  return best;
}

function sameMark(a: BodyMark, b: BodyMark): boolean {
  return a.type === b.type && JSON.stringify(a.attrs ?? null) === JSON.stringify(b.attrs ?? null);
}

function escapeText(text: string, full: boolean, inCell: boolean): string {
  let out = "";
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === "\\" || c === "`") out += "\\" + c;
    else if (full && "*_~[]<>&".includes(c)) out += "\\" + c;
    else if (c === "!" && text[i + 1] === "[") out += "\\!";
    else if (inCell && c === "|") out += "\\|";
    else out += c;
  }
  return out;
}

/** The extra escape of a text that begins a Markdown line. */
function escapeLineStart(text: string): string {
  const ordered = /^(\d{1,9})([.)])(\s|$)/.exec(text);
  if (ordered) return ordered[1] + "\\" + text.slice(ordered[1].length);
  if (
    /^[-+*](\s|$)/.test(text) ||
    /^#{1,6}(\s|$)/.test(text) ||
    text.startsWith(">") ||
    text.startsWith("```") ||
    text.startsWith("~~~") ||
    /^([-*_])(?:[ \t]*\1){2,}[ \t]*$/.test(text) ||
    /^=+$/.test(text)
  ) {
    return "\\" + text;
  }
  return text;
}

function codeSpan(text: string, inCell: boolean): string {
  const fence = "`".repeat(longestRun(text, "`") + 1);
  const pad =
    text.startsWith("`") || text.endsWith("`") || (text.startsWith(" ") && text.endsWith(" ") && text.trim() !== "");
  const body = inCell ? text.replace(/\|/g, "\\|") : text;
  return pad ? `${fence} ${body} ${fence}` : fence + body + fence;
}

interface InlineContext {
  startsLine: boolean;
  inCell: boolean;
}

class Writer {
  readonly unsupported: string[] = [];

  constructor(private readonly options: WriterOptions) {}

  record(code: string) {
    if (!this.unsupported.includes(code)) this.unsupported.push(code);
  }

  imageMarkdown(node: BodyNode): string {
    const src = typeof node.attrs?.src === "string" ? node.attrs.src : "";
    if (this.options.serializeImage) {
      const written = this.options.serializeImage(node);
      if (written === null) this.record("imageBlock");
      return written ?? "";
    }
    if (!src) {
      this.record("imageBlock");
      return "";
    }
    if (node.attrs?.width !== null && node.attrs?.width !== undefined) this.record("imageBlock:width");
    return "![](" + markdownAddress(src) + ")";
  }

  blocks(nodes: readonly BodyNode[] | undefined): string {
    return (nodes ?? [])
      .map((node) => this.block(node))
      .filter((text) => text !== "")
      .join("\n\n");
  }

  private block(node: BodyNode): string {
    switch (node.type) {
      case "paragraph":
        return this.inline(node.content, { startsLine: true, inCell: false });
      case "heading": {
        const level = Math.min(6, Math.max(1, Math.trunc(Number(node.attrs?.level)) || 1));
        const text = this.inline(node.content, { startsLine: false, inCell: false });
        return "#".repeat(level) + (text ? " " + text : "");
      }
      case "blockquote": {
        const inner = this.blocks(node.content);
        if (!inner) return ">";
        return inner
          .split("\n")
          .map((line) => (line === "" ? ">" : "> " + line))
          .join("\n");
      }
      case "bulletList":
        return this.list(node, () => "- ");
      case "orderedList": {
        const start = Math.trunc(Number(node.attrs?.start ?? 1));
        const first = Number.isFinite(start) ? start : 1;
        return this.list(node, (i) => `${first + i}. `);
      }
      case "taskList":
        return this.list(node, (_i, item) => (item.attrs?.checked === true ? "- [x] " : "- [ ] "), 2);
      case "codeBlock": {
        const code = (node.content ?? []).map((t) => t.text ?? "").join("");
        const fence = "`".repeat(Math.max(3, longestRun(code, "`") + 1));
        const language = typeof node.attrs?.language === "string" ? (node.attrs.language.trim().split(/\s+/)[0] ?? "").replace(/`/g, "") : "";
        return fence + language + "\n" + code + "\n" + fence;
      }
      case "horizontalRule":
        return "---";
      case "table":
        return this.table(node);
      case "imageBlock":
        return this.imageMarkdown(node);
      case "listItem":
      case "taskItem":
      case "tableRow":
      case "tableCell":
      case "tableHeader":
        this.record(node.type + ":orphan");
        return this.blocks(node.content);
      default:
        this.record(node.type);
        return this.blocks(node.content);
    }
  }

  /**
   * Items joined by single newlines; later lines indented under the marker.
   * Task items indent by the width of "- " alone: their content column
   * starts at the checkbox, and deeper indentation would read as code.
   */
  private list(node: BodyNode, marker: (i: number, item: BodyNode) => string, indentWidth?: number): string {
    return (node.content ?? [])
      .map((item, i) => {
        const m = marker(i, item);
        const body = this.blocks(item.content);
        if (!body) return m.trimEnd();
        const pad = " ".repeat(indentWidth ?? m.length);
        return body
          .split("\n")
          .map((line, j) => (j === 0 ? m + line : line === "" ? "" : pad + line))
          .join("\n");
      })
      .join("\n");
  }

  private table(node: BodyNode): string {
    const rows = node.content ?? [];
    if (rows.length === 0) {
      this.record("table:empty");
      return "";
    }
    const lengths = new Set(rows.map((r) => (r.content ?? []).length));
    if (lengths.size > 1) this.record("table:ragged");
    if ((rows[0].content ?? []).some((c) => c.type !== "tableHeader")) this.record("table:noHeaderRow");
    const line = (row: BodyNode) => "| " + (row.content ?? []).map((cell) => this.cell(cell)).join(" | ") + " |";
    const headerCount = (rows[0].content ?? []).length;
    const raw = typeof node.attrs?.rawSeparator === "string" ? node.attrs.rawSeparator.trim() : "";
    // A kept separator is only reused while it still fits the header; a
    // column added since would otherwise turn the table into plain text.
    const rawFits = raw !== "" && /^[ |:-]+$/.test(raw) && raw.includes("-") && separatorCells(raw) === headerCount;
    const separator = rawFits ? raw : "| " + Array.from({ length: headerCount }, () => "---").join(" | ") + " |";
    return [line(rows[0]), separator, ...rows.slice(1).map(line)].join("\n");
  }

  private cell(cell: BodyNode): string {
    const colspan = cell.attrs?.colspan ?? 1;
    const rowspan = cell.attrs?.rowspan ?? 1;
    if (colspan !== 1 || rowspan !== 1) this.record("table:merged");
    if (cell.attrs?.colwidth !== null && cell.attrs?.colwidth !== undefined) this.record("table:colwidth");
    // The editor can align a cell; a kept separator line would not follow it.
    if (cell.attrs?.align !== null && cell.attrs?.align !== undefined) this.record("table:align");
    const parts: string[] = [];
    for (const block of cell.content ?? []) {
      if (block.type !== "paragraph") {
        this.record("table:blockInCell");
        continue;
      }
      parts.push(this.inline(block.content, { startsLine: false, inCell: true }));
    }
    return parts.join("<br>");
  }

  /** Inline text: minimal escaping when it reads back the same, else full. */
  inline(nodes: readonly BodyNode[] | undefined, ctx: InlineContext): string {
    const normalized = normalizeInline(nodes ?? []);
    if (normalized.length === 0) return "";
    const minimal = new InlineWriter(this.options, ctx, false, this.imageMarkdown.bind(this));
    minimal.write(normalized);
    const full = new InlineWriter(this.options, ctx, true, this.imageMarkdown.bind(this));
    full.write(normalized);
    // When both escapings give the same text the check cannot change the outcome.
    const same = minimal.out === full.out;
    const chosen = same || readsBack(minimal, normalized, ctx) ? minimal : full;
    chosen.unsupported.forEach((c) => this.record(c));
    // Text that even full escaping cannot bring back (leading blanks that
    // would read as code, trailing breaks) is kept by the fallback block.
    if (chosen.unsupported.length === 0 && (same || chosen === full) && !readsBack(chosen, normalized, ctx)) this.record("inline:roundTrip");
    return chosen.out;
  }
}

function separatorCells(line: string): number {
  return line.replace(/^\|/, "").replace(/\|$/, "").split("|").length;
}

class InlineWriter {
  out = "";
  readonly unsupported: string[] = [];
  /** What each link node was written as, for the read-back check. */
  readonly writtenRaw = new Map<BodyNode, string | null>();
  private open: BodyMark[] = [];
  private atLineStart: boolean;

  constructor(
    private readonly options: WriterOptions,
    private readonly ctx: InlineContext,
    private readonly full: boolean,
    private readonly image: (node: BodyNode) => string,
  ) {
    this.atLineStart = ctx.startsLine;
  }

  private record(code: string) {
    if (!this.unsupported.includes(code)) this.unsupported.push(code);
  }

  private emit(text: string) {
    if (text) {
      this.out += text;
      this.atLineStart = false;
    }
  }

  /** A "!" right before a "[" that opens a link would make it a picture. */
  private guardBang() {
    if (this.out.endsWith("!") && !this.out.endsWith("\\!")) this.out = this.out.slice(0, -1) + "\\!";
  }

  private openMark(mark: BodyMark) {
    switch (mark.type) {
      case "bold":
        return this.emit("**");
      case "italic":
        return this.emit("*");
      case "strike":
        return this.emit("~~");
      case "underline":
        return this.emit("<u>");
      case "small":
        return this.emit("<small>");
      case "link":
        this.guardBang();
        return this.emit("[");
    }
  }

  private closeMark(mark: BodyMark) {
    switch (mark.type) {
      case "bold":
        return this.emit("**");
      case "italic":
        return this.emit("*");
      case "strike":
        return this.emit("~~");
      case "underline":
        return this.emit("</u>");
      case "small":
        return this.emit("</small>");
      case "link":
        return this.emit("](" + markdownAddress(String(mark.attrs?.href ?? "")) + ")");
    }
  }

  private closeAll() {
    while (this.open.length > 0) this.closeMark(this.open.pop()!);
  }

  /** Keeps the open marks that still match from the outside in, then opens the rest. */
  private useMarks(wanted: readonly BodyMark[]) {
    let keep = 0;
    while (keep < this.open.length && keep < wanted.length && sameMark(this.open[keep], wanted[keep])) keep++;
    while (this.open.length > keep) this.closeMark(this.open.pop()!);
    for (const mark of wanted.slice(keep)) {
      this.openMark(mark);
      this.open.push(mark);
    }
  }

  /** The marks of a node that Markdown can write, in the node's own order. */
  private writableMarks(marks: readonly BodyMark[] | undefined, onLinkNode: boolean): BodyMark[] {
    const out: BodyMark[] = [];
    for (const mark of marks ?? []) {
      if (mark.type === "code") continue;
      if (!WRITTEN_MARKS.has(mark.type)) {
        this.record("mark:" + mark.type);
        continue;
      }
      if (mark.type === "link") {
        if (onLinkNode) {
          this.record("link:onLinkNode");
          continue;
        }
        const href = mark.attrs?.href;
        if (typeof href !== "string" || href === "") {
          this.record("link:emptyHref");
          break;
        }
        if (mark.attrs?.title !== null && mark.attrs?.title !== undefined && mark.attrs.title !== "") this.record("link:title");
      }
      out.push(mark);
    }
    return out;
  }

  private plain(text: string) {
    let escaped = escapeText(text, this.full, this.ctx.inCell);
    if (this.atLineStart) escaped = escapeLineStart(escaped);
    this.emit(escaped);
  }

  private lineBreak() {
    this.closeAll();
    this.out += this.ctx.inCell ? "<br>" : "\n";
    this.atLineStart = true;
  }

  write(nodes: readonly BodyNode[]) {
    for (const node of nodes) {
      switch (node.type) {
        case "text":
          this.text(node);
          break;
        case "hardBreak":
          this.lineBreak();
          break;
        case "mention":
        case "wikiLink":
          this.link(node);
          break;
        case "imageBlock": {
          this.closeAll();
          this.guardBang();
          this.emit(this.image(node));
          break;
        }
        default:
          this.record(node.type);
      }
    }
    this.closeAll();
  }

  private text(node: BodyNode) {
    const text = node.text ?? "";
    const marks = node.marks ?? [];
    if (marks.some((m) => m.type === "code")) {
      this.closeAll();
      if (marks.length > 1) this.record("code:withOtherMarks");
      this.emit(codeSpan(text, this.ctx.inCell));
      return;
    }
    const lines = text.split("\n");
    this.useMarks(this.writableMarks(marks, false));
    this.plain(lines[0]);
    for (const line of lines.slice(1)) {
      this.lineBreak();
      this.plain(line.replace(/^[ \t]+/, ""));
    }
  }

  private link(node: BodyNode) {
    this.useMarks(this.writableMarks(node.marks, true));
    const raw = node.attrs?.raw;
    let written: string | null;
    if (typeof raw === "string" && raw.trim() !== "") written = "[[" + raw + "]]";
    else written = this.options.serializeLink(node);
    if (written === null) {
      this.record(node.type);
      this.writtenRaw.set(node, null);
      this.plain(typeof node.attrs?.label === "string" ? node.attrs.label : "");
      return;
    }
    this.writtenRaw.set(node, /^\[\[([\s\S]*)\]\]$/.exec(written)?.[1] ?? null);
    this.guardBang();
    this.emit(written);
  }
}

function safeDecode(value: unknown): unknown {
  try {
    return typeof value === "string" ? decodeURI(value) : value;
  } catch {
    return value;
  }
}

function linkMarkKey(mark: BodyMark): string {
  if (mark.type !== "link") return mark.type;
  const href = safeDecode(mark.attrs?.href ?? "");
  const title = mark.attrs?.title ?? null;
  return "link\u0000" + href + "\u0000" + (title === "" ? null : title);
}

function marksKey(marks: readonly BodyMark[] | undefined): string {
  return sortMarks(marks ?? []).map(linkMarkKey).join("\u0001");
}

/** Whether the minimal text reads back as the same inline nodes. */
function readsBack(writer: InlineWriter, nodes: readonly BodyNode[], ctx: InlineContext): boolean {
  let expected: BodyNode[] = nodes.map((node) => {
    if ((node.type === "mention" || node.type === "wikiLink") && writer.writtenRaw.get(node) === null) {
      const label = typeof node.attrs?.label === "string" ? node.attrs.label : "";
      const marks = (node.marks ?? []).filter((m) => m.type !== "link");
      return marks.length > 0 ? { type: "text", text: label, marks } : { type: "text", text: label };
    }
    return node;
  });
  let source = writer.out;
  if (ctx.inCell) {
    source = source.replace(/<br>/g, "");
    expected = expected.filter((n) => n.type !== "hardBreak");
  }
  if (!ctx.startsLine) {
    source = "x" + source;
    expected = [{ type: "text", text: "x" }, ...expected];
  }
  expected = normalizeInline(expected);
  const byRaw = new Map<string, BodyNode>();
  for (const [node, raw] of writer.writtenRaw) if (raw !== null) byRaw.set(raw, node);
  let doc;
  try {
    doc = markdownToDocument(source, {
      resolveLink: (link) => {
        const node = byRaw.get(link.raw);
        return node ? { type: node.type as "mention" | "wikiLink", attrs: { ...node.attrs, raw: link.raw } } : null;
      },
    });
  } catch {
    return false;
  }
  if (doc.content.length !== 1 || doc.content[0].type !== "paragraph") return false;
  const got = doc.content[0].content ?? [];
  if (got.length !== expected.length) return false;
  return got.every((g, i) => {
    const e = expected[i];
    if (g.type !== e.type) return false;
    switch (g.type) {
      case "text":
        return g.text === e.text && marksKey(g.marks) === marksKey(e.marks);
      case "mention":
      case "wikiLink":
        return g.attrs?.raw === writer.writtenRaw.get(e) && marksKey(g.marks) === marksKey(e.marks);
      case "imageBlock":
        return g.attrs?.src === e.attrs?.src || safeDecode(g.attrs?.src) === e.attrs?.src;
      default:
        return true;
    }
  });
}

export function documentToMarkdown(document: unknown, options: WriterOptions): WriterResult {
  if (!isPlainObject(document)) throw new Error("documentToMarkdown：输入不是文档对象");
  if (document.type !== "doc") {
    throw new Error(`documentToMarkdown：文档的 type 应为 "doc"，实际是 ${JSON.stringify(document.type) ?? "undefined"}`);
  }
  if (!Array.isArray(document.content)) throw new Error("documentToMarkdown：文档缺少 content 列表");
  markdownParser();
  const writer = new Writer(options);
  const content = document.content as BodyNode[];
  const markdown = writer.blocks(content);
  if (writer.unsupported.length === 0) return { markdown, hasFallback: false, unsupported: [] };
  const json = JSON.stringify({ type: "doc", content }, null, 2);
  const fence = "`".repeat(Math.max(3, longestRun(json, "`") + 1));
  const block = fence + FALLBACK_INFO + "\n" + json + "\n" + fence;
  return { markdown: markdown ? markdown + "\n" + block : block, hasFallback: true, unsupported: [...writer.unsupported] };
}
