// Country bodies split into their standard sections and joined again.
import { type BodyDocument, type BodyNode, isPlainObject } from "./bodyDocument";
import { plainTextOf } from "./bodyText";
import { htmlToDoc } from "./htmlToDoc";

export const COUNTRY_BODY_SECTIONS = ["政治制度", "地理环境", "人文风貌"] as const;

export interface DocSection {
  title: string;
  nodes: BodyNode[];
}

function isEmptyParagraph(node: BodyNode): boolean {
  return node.type === "paragraph" && (node.content ?? []).every((c) => c.type === "text" && !c.text);
}

export function splitDocSections(doc: BodyDocument | null | undefined, titles: readonly string[]): DocSection[] {
  const sections: DocSection[] = titles.map((title) => ({ title, nodes: [] }));
  if (sections.length === 0) return sections;
  let current = sections[0];
  for (const block of isPlainObject(doc) && Array.isArray(doc.content) ? doc.content : []) {
    if (block.type === "heading" && Number(block.attrs?.level) === 2) {
      const i = titles.indexOf(plainTextOf(block).trim());
      if (i >= 0) {
        current = sections[i];
        continue;
      }
    }
    current.nodes.push(block);
  }
  for (const section of sections) {
    while (section.nodes.length > 0 && section.nodes[section.nodes.length - 1].type === "horizontalRule") section.nodes.pop();
  }
  return sections;
}

export function mergeDocSections(sections: readonly DocSection[]): BodyDocument {
  const content: BodyNode[] = [];
  sections.forEach((section, i) => {
    if (i > 0) content.push({ type: "horizontalRule" });
    const heading: BodyNode = { type: "heading", attrs: { level: 2 } };
    if (section.title) heading.content = [{ type: "text", text: section.title }];
    content.push(heading);
    const nodes = [...section.nodes];
    while (nodes.length > 0 && isEmptyParagraph(nodes[nodes.length - 1])) nodes.pop();
    content.push(...nodes);
  });
  return { type: "doc", content: content.length > 0 ? content : [{ type: "paragraph" }] };
}

function nodeText(node: BodyNode): string {
  switch (node.type) {
    case "text":
      return node.text ?? "";
    case "hardBreak":
      return "\n";
    case "mention":
    case "wikiLink":
      return typeof node.attrs?.label === "string" ? node.attrs.label : "";
    case "listItem":
    case "taskItem":
      return "· " + (node.content ?? []).map(nodeText).join("\n");
    case "paragraph":
    case "heading":
      return (node.content ?? []).map(nodeText).join("");
    default:
      return (node.content ?? []).map(nodeText).join("\n");
  }
}

export function sectionText(nodes: readonly BodyNode[]): string {
  return nodes
    .map((n) => nodeText(n).trim())
    .filter((t) => t !== "")
    .join("\n");
}

export function sectionsFromHtml(html: string, titles: readonly string[]): DocSection[] {
  if (html.trim() === "") return titles.map((title) => ({ title, nodes: [] }));
  return splitDocSections(htmlToDoc(html).doc, titles);
}
