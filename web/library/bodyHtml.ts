// Bodies as HTML for the exported site and documents. All text is escaped
// and only web, mail and in-page links are kept.
import { type BodyMark, type BodyNode, isPlainObject, sortMarks } from "./bodyDocument";
import { classifyRichText, htmlToPlainText } from "./richTextValue";

export interface RenderOptions {
  resolveLink?: (kind: string, id: number, label: string) => string | null | undefined;
  resolveImage?: (src: string) => string;
}

export function escapeHtml(text: string): string {
  return text
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;")
    .replace(/'/g, "&#39;");
}

export function plainTextToHtml(text: string): string {
  return text
    .split(/\n{2,}/)
    .filter((p) => p.trim() !== "")
    .map((p) => "<p>" + p.split("\n").map(escapeHtml).join("<br>") + "</p>")
    .join("");
}

/** The address of a link mark, or null when it is no web, mail or in-page link. */
export function safeLinkHref(href: unknown): string | null {
  if (typeof href !== "string") return null;
  const cleaned = href.trim().replace(/[<"\r\n]/g, "");
  return /^(https?:\/\/|mailto:|#)/i.test(cleaned) ? cleaned : null;
}

const MARK_TAGS: Record<string, string> = {
  bold: "strong",
  italic: "em",
  strike: "s",
  underline: "u",
  code: "code",
  small: "small",
};

const REF_PATHS: Record<string, string> = {
  character: "characters",
  event: "events",
  country: "countries",
  world: "world",
};

function wrapMarks(html: string, marks: readonly BodyMark[] | undefined): string {
  let out = html;
  for (const mark of sortMarks(marks ?? [])) {
    if (mark.type === "link") {
      const href = safeLinkHref(mark.attrs?.href);
      if (href !== null) out = `<a href="${escapeHtml(href)}">${out}</a>`;
      continue;
    }
    const tag = MARK_TAGS[mark.type];
    if (tag) out = `<${tag}>${out}</${tag}>`;
  }
  return out;
}

function renderReference(node: BodyNode, options: RenderOptions): string {
  const attrs = node.attrs ?? {};
  const kind = node.type === "wikiLink" ? "world" : typeof attrs.entityType === "string" && attrs.entityType ? attrs.entityType : "world";
  const label = [attrs.label, attrs.raw].find((v): v is string => typeof v === "string" && v !== "") ?? "未命名";
  const escaped = escapeHtml(label);
  const idText = attrs.id === null || attrs.id === undefined ? "" : String(attrs.id);
  if (!/^\d+$/.test(idText) || !REF_PATHS[kind]) return escaped;
  const id = Number(idText);
  const href = options.resolveLink ? options.resolveLink(kind, id, label) : `#/${REF_PATHS[kind]}/${id}`;
  if (!href) return escaped;
  return `<a class="ref" href="${escapeHtml(href)}">${escaped}</a>`;
}

function renderInline(nodes: readonly BodyNode[] | undefined, options: RenderOptions): string {
  return (nodes ?? [])
    .map((node) => {
      switch (node.type) {
        case "text":
          return wrapMarks(escapeHtml(node.text ?? ""), node.marks);
        case "hardBreak":
          return "<br>";
        case "mention":
        case "wikiLink":
          return renderReference(node, options);
        case "imageBlock":
          return renderImage(node, options);
        default:
          return renderInline(node.content, options);
      }
    })
    .join("");
}

function renderImage(node: BodyNode, options: RenderOptions): string {
  const src = node.attrs?.src;
  if (typeof src !== "string" || src === "") return "";
  const address = options.resolveImage ? options.resolveImage(src) : src;
  const width = node.attrs?.width;
  const style = typeof width === "number" && Number.isFinite(width) ? ` style="width:${width}px"` : "";
  return `<figure class="doc-image"><img src="${escapeHtml(address)}" alt="" loading="lazy"${style}></figure>`;
}

function renderBlocks(nodes: readonly BodyNode[] | undefined, options: RenderOptions): string {
  return (nodes ?? []).map((n) => renderBlock(n, options)).join("");
}

function renderCell(cell: BodyNode, options: RenderOptions): string {
  const tag = cell.type === "tableHeader" ? "th" : "td";
  let attrs = "";
  for (const name of ["colspan", "rowspan"]) {
    const v = Number(cell.attrs?.[name]);
    if (Number.isFinite(v) && v > 1) attrs += ` ${name}="${v}"`;
  }
  const inner = (cell.content ?? []).map((p) => renderInline(p.content, options)).join("");
  return `<${tag}${attrs}>${inner}</${tag}>`;
}

function renderBlock(node: BodyNode, options: RenderOptions): string {
  switch (node.type) {
    case "paragraph":
      return `<p>${renderInline(node.content, options)}</p>`;
    case "heading": {
      const level = Math.min(4, Math.max(1, Math.trunc(Number(node.attrs?.level)) || 1));
      return `<h${level}>${renderInline(node.content, options)}</h${level}>`;
    }
    case "blockquote":
      return `<blockquote>${renderBlocks(node.content, options)}</blockquote>`;
    case "codeBlock":
      return `<pre><code>${escapeHtml((node.content ?? []).map((t) => t.text ?? "").join(""))}</code></pre>`;
    case "bulletList":
      return `<ul>${renderBlocks(node.content, options)}</ul>`;
    case "orderedList":
      return `<ol>${renderBlocks(node.content, options)}</ol>`;
    case "taskList":
      return `<ul class="task-list">${renderBlocks(node.content, options)}</ul>`;
    case "listItem":
      return `<li>${renderBlocks(node.content, options)}</li>`;
    case "taskItem":
      return `<li class="task"><span class="task-box">${node.attrs?.checked === true ? "☑" : "☐"}</span><div class="task-body">${renderBlocks(node.content, options)}</div></li>`;
    case "horizontalRule":
      return "<hr>";
    case "table":
      return `<div class="table-wrap"><table>${(node.content ?? [])
        .map((row) => `<tr>${(row.content ?? []).map((c) => renderCell(c, options)).join("")}</tr>`)
        .join("")}</table></div>`;
    case "imageBlock":
      return renderImage(node, options);
    case "text":
    case "hardBreak":
    case "mention":
    case "wikiLink":
      return renderInline([node], options);
    default:
      return renderBlocks(node.content, options);
  }
}

function renderNode(node: BodyNode, options: RenderOptions): string {
  return node.type === "doc" ? renderBlocks(node.content, options) : renderBlock(node, options);
}

export function renderRichText(value: unknown, options: RenderOptions = {}): string {
  const v = classifyRichText(value);
  switch (v.kind) {
    case "empty":
      return "";
    case "text":
      return v.text.trim() === "" ? "" : plainTextToHtml(v.text);
    case "html":
      return plainTextToHtml(htmlToPlainText(v.html));
    case "node":
      return renderNode(v.node, options);
  }
}

/** Visible content: text, a picture or a rule, not just empty elements. */
function isVisibleHtml(html: string): boolean {
  return /<(img|hr)\b/i.test(html) || html.replace(/<[^>]*>/g, "").trim() !== "";
}

export function hasRichText(value: unknown): boolean {
  if (typeof value === "string") return value.trim() !== "";
  if (!isPlainObject(value)) return false;
  const node = value as unknown as BodyNode;
  const blocks = node.type === "doc" ? node.content ?? [] : [node];
  return blocks.some((b) => isVisibleHtml(renderBlock(b, {})));
}
