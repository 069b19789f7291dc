import { afterEach, describe, expect, it } from "vitest";
import type { BodyNode } from "./bodyDocument";
import { normalizeLinkKey, stripOrderPrefix } from "./linkKeys";
import { applyDocumentBodies, bodyDocFromMarkdown, createLinkResolver, setOpenFolderLinkIndex, type LinkIndex, type LinkTarget } from "./linkResolver";
import { markdownToDocument } from "./markdownReader";
import { extractWikiLinks } from "./wikiLinks";

function indexOf(...targets: (LinkTarget & { keys: string[] })[]): LinkIndex {
  const byKey = new Map<string, LinkTarget[]>();
  for (const { keys, ...target } of targets) {
    for (const key of keys) byKey.set(normalizeLinkKey(key), [...(byKey.get(normalizeLinkKey(key)) ?? []), target]);
  }
  return { byKey };
}

const index = indexOf(
  { keys: ["阿岚"], relPath: "角色/阿岚.md", title: "阿岚", kind: "character", id: 7 },
  { keys: ["王都"], relPath: "世界观/王都.md", title: "王都", kind: "worldEntry", id: 3 },
  { keys: ["红"], relPath: "tags", title: "红", kind: "tag", id: 1 },
);
const read = (md: string) => markdownToDocument(md, { resolveLink: createLinkResolver(index) });
const blocks = (md: string) => read(md).content;
const inline = (md: string): readonly BodyNode[] => read(md).content[0].content ?? [];

afterEach(() => setOpenFolderLinkIndex(null));

describe("markdownToDocument", () => {
  it("prefers the fallback block over the Markdown around it", () => {
    const saved = { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text: "真的" }] }] };
    expect(read("# 别的\n\n说法\n```pv-document\n" + JSON.stringify(saved) + "\n```")).toEqual(saved);
  });

  it.each([
    ["{oops", /^pv-document 兜底块不是合法 JSON：/],
    ["[1]", /^pv-document 兜底块顶层不是对象$/],
    ['{"type":"doc"}', /content/],
  ])("fails on a broken fallback block %s", (json, message) => {
    expect(() => read("```pv-document\n" + json + "\n```")).toThrow(message);
  });

  it("reads a blank fallback block as ordinary code", () => {
    expect(blocks("```pv-document\n\n```")).toEqual([{ type: "codeBlock", attrs: { language: "pv-document" } }]);
  });

  it.each([
    ["[[阿岚|小岚]]", [{ type: "mention", attrs: { id: "7", label: "小岚", entityType: "character", raw: "阿岚|小岚" } }]],
    ["[[王都#城门]]", [{ type: "wikiLink", attrs: { id: "3", label: "王都", raw: "王都#城门" } }]],
    ["[[#城门]]", [{ type: "wikiLink", attrs: { id: "", label: "#城门", raw: "#城门" } }]],
    ["[[无人|别名]]", [{ type: "text", text: "别名" }]],
    ["[[红]]", [{ type: "text", text: "红" }]],
    ["a ![[图.PNG]] b", [{ type: "text", text: "a " }, { type: "imageBlock", attrs: { src: "图.PNG", width: null } }, { type: "text", text: " b" }]],
    ["![[笔记]]", [{ type: "text", text: "![[笔记]]" }]],
    ["**[[阿岚]]**", [{ type: "mention", attrs: { id: "7", label: "阿岚", entityType: "character", raw: "阿岚" }, marks: [{ type: "bold" }] }]],
    ["一行\n  二行", [{ type: "text", text: "一行" }, { type: "hardBreak" }, { type: "text", text: "二行" }]],
    ["<u>下</u>划 <b>粗</b>", [{ type: "text", text: "下", marks: [{ type: "underline" }] }, { type: "text", text: "划 <b>粗</b>" }]],
    ["*斜**粗斜***", [{ type: "text", text: "斜", marks: [{ type: "italic" }] }, { type: "text", text: "粗斜", marks: [{ type: "italic" }, { type: "bold" }] }]],
    ["a<br/>b", [{ type: "text", text: "a" }, { type: "hardBreak" }, { type: "text", text: "b" }]],
    ["[x](javascript:alert(1)) [y](vbscript:x) [z](file:///etc/passwd) [w](data:text/html,x)", [{ type: "text", text: "[x](javascript:alert(1)) [y](vbscript:x) [z](file:///etc/passwd) [w](data:text/html,x)" }]],
    ["\\[\\[阿岚\\]\\]", [{ type: "text", text: "[[阿岚]]" }]],
  ])("reads inline %j", (md, expected) => {
    expect(inline(md)).toEqual(expected);
  });

  it("keeps safe links and picture data, percent-encoding non-ASCII addresses", () => {
    expect(inline("[站](https://例子.cn/路)")[0].marks).toEqual([{ type: "link", attrs: { href: "https://xn--fsqu00a.cn/%E8%B7%AF", title: null } }]);
    expect(blocks("![](附件/x.png)")).toEqual([{ type: "imageBlock", attrs: { src: "%E9%99%84%E4%BB%B6/x.png", width: null } }]);
    expect(blocks("![](data:image/png;base64,AAAA)")[0].type).toBe("imageBlock");
    expect(blocks("![](data:text/html;base64,AAAA)")[0]).toEqual({ type: "paragraph", content: [{ type: "text", text: "![](data:text/html;base64,AAAA)" }] });
  });

  it("reads block structures", () => {
    expect(blocks("###### 六\n\n>\n\n3. a\n4. b\n\n- [x] 完成\n- 普通\n\n```js\nx\n```\n\n---\n\n<div>\n  一\n\n")).toEqual([
      { type: "heading", attrs: { level: 4 }, content: [{ type: "text", text: "六" }] },
      { type: "blockquote", content: [{ type: "paragraph" }] },
      { type: "orderedList", attrs: { start: 3 }, content: [
        { type: "listItem", content: [{ type: "paragraph", content: [{ type: "text", text: "a" }] }] },
        { type: "listItem", content: [{ type: "paragraph", content: [{ type: "text", text: "b" }] }] },
      ] },
      { type: "taskList", content: [
        { type: "taskItem", attrs: { checked: true }, content: [{ type: "paragraph", content: [{ type: "text", text: "完成" }] }] },
        { type: "taskItem", attrs: { checked: false }, content: [{ type: "paragraph", content: [{ type: "text", text: "普通" }] }] },
      ] },
      { type: "codeBlock", attrs: { language: "js" }, content: [{ type: "text", text: "x" }] },
      { type: "horizontalRule" },
      { type: "paragraph", content: [{ type: "text", text: "<div>" }, { type: "hardBreak" }, { type: "text", text: "一" }] },
    ]);
    expect(read("")).toEqual({ type: "doc", content: [{ type: "paragraph" }] });
  });

  it("keeps the separator line of a pipe table", () => {
    const [table] = blocks("| a | b |\n|:--|--:|\n| 1 | 2 |");
    expect(table.attrs).toEqual({ rawSeparator: "|:--|--:|" });
    expect(table.content?.[0].content?.[0]).toEqual({ type: "tableHeader", attrs: { colspan: 1, rowspan: 1, colwidth: null }, content: [{ type: "paragraph", content: [{ type: "text", text: "a" }] }] });
    expect(table.content?.[1].content?.[1].type).toBe("tableCell");
  });
});

describe("link keys and wiki links", () => {
  it.each([
    ["12、王都", { order: 12, label: "王都" }],
    ["3.", { order: 3, label: "3." }],
    ["07_ 序章 ", { order: 7, label: "序章" }],
    ["王都", { order: null, label: "王都" }],
  ])("stripOrderPrefix(%j)", (name, expected) => {
    expect(stripOrderPrefix(name)).toEqual(expected);
  });

  it("normalizes link keys", () => {
    expect(normalizeLinkKey("  ＡＢｃ \t  Def ")).toBe("abc def");
  });

  it("lists wiki links outside code", () => {
    expect(extractWikiLinks("[[甲|  乙 ]] `[[丙]]` ![[图.png]]\n```\n[[丁]]\n```\n[[#只有锚]]")).toEqual([
      { target: "甲", alias: "乙", raw: "[[甲|  乙 ]]", embed: false },
      { target: "图.png", raw: "![[图.png]]", embed: true },
    ]);
  });
});

describe("reading bodies of a folder", () => {
  it("keeps unresolved links as wiki links when asked", () => {
    expect(bodyDocFromMarkdown("[[阿岚]] [[远方|那边]]", { unresolvedLinks: "keep" }).content[0].content).toEqual([
      { type: "wikiLink", attrs: { id: "", label: "阿岚", raw: "阿岚" } },
      { type: "text", text: " " },
      { type: "wikiLink", attrs: { id: "", label: "那边", raw: "远方|那边" } },
    ]);
    setOpenFolderLinkIndex(index);
    expect(bodyDocFromMarkdown("[[阿岚]]").content[0].content?.[0].type).toBe("mention");
  });

  it("stores read bodies and reports the broken ones", () => {
    const good = { relPath: "世界观/a.md", entity: { content: "old" } as Record<string, unknown>, bodyMarkdown: "[[王都]]" };
    const bad = { relPath: "角色/b.md", entity: {} as Record<string, unknown>, bodyMarkdown: "```pv-document\nnope\n```" };
    const report = { unparsedBodies: [] as { relPath: string; error: string }[] };
    applyDocumentBodies(index, { worldEntries: [good], characters: [bad] }, report);
    expect(good.entity.content).toBe("");
    expect((good.entity.document as { content: BodyNode[] }).content[0].content?.[0].attrs?.id).toBe("3");
    expect(bad.entity.document).toBeUndefined();
    expect(report.unparsedBodies).toEqual([{ relPath: "角色/b.md", error: expect.stringMatching(/^pv-document 兜底块不是合法 JSON：/) }]);
  });
});
