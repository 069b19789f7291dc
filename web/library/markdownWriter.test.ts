import { describe, expect, it } from "vitest";
import type { BodyDocument, BodyNode } from "./bodyDocument";
import { createLinkSerializer, fileImageSerializer, serializeBody } from "./bodyFiles";
import { markdownToDocument } from "./markdownReader";
import { documentToMarkdown } from "./markdownWriter";

const noLinks = () => null;
const doc = (...content: BodyNode[]): BodyDocument => ({ type: "doc", content });
const p = (...content: BodyNode[]): BodyNode => ({ type: "paragraph", content });
const t = (text: string, ...marks: string[]): BodyNode =>
  marks.length ? { type: "text", text, marks: marks.map((type) => ({ type })) } : { type: "text", text };
const write = (d: unknown) => documentToMarkdown(d, { serializeLink: noLinks });

describe("documentToMarkdown", () => {
  it.each([
    ["empty document", doc(), ""],
    ["italic then bold", doc(p(t("x", "italic", "bold"))), "***x***"],
    ["asterisks that cannot emphasise", doc(p(t("a * b"))), "a * b"],
    ["text that would read as emphasis", doc(p(t("*x*"))), "\\*x\\*"],
    ["top-level ordered marker", doc(p(t("1. x"))), "1\\. x"],
    ["code span with backticks", doc(p(t("a``b", "code"))), "```a``b```"],
    ["code span starting with a backtick", doc(p(t("`x", "code"))), "`` `x ``"],
    ["heading without text", doc({ type: "heading", attrs: { level: 2 } }), "##"],
    ["rule", doc({ type: "horizontalRule" }), "---"],
    ["code fence longer than its content", doc({ type: "codeBlock", attrs: { language: "js x" }, content: [t("a `````")] }), "``````js\na `````\n``````"],
    ["picture with a blank", doc({ type: "imageBlock", attrs: { src: "附件/a b.png", width: null } }), "![](<附件/a b.png>)"],
  ])("%s", (_name, input, expected) => {
    const result = write(input);
    expect(result.markdown).toBe(expected);
    expect(result.hasFallback).toBe(false);
  });

  it("writes lists with their markers and indents", () => {
    const list = doc(
      { type: "orderedList", attrs: { start: 3 }, content: [
        { type: "listItem", content: [p(t("a")), p(t("b"))] },
        { type: "listItem", content: [] },
      ] },
      { type: "taskList", content: [{ type: "taskItem", attrs: { checked: true }, content: [p(t("done"))] }] },
      { type: "blockquote", content: [p(t("q")), p(t("r"))] },
    );
    expect(write(list).markdown).toBe("3. a\n\n   b\n4.\n\n- [x] done\n\n> q\n>\n> r");
  });

  it("escapes a marker at the start of a list item or quote, so it stays text", () => {
    const input = doc(
      { type: "bulletList", content: [{ type: "listItem", content: [p(t("1. x"))] }] },
      { type: "blockquote", content: [p(t("# y"))] },
    );
    const { markdown } = write(input);
    expect(markdown).toBe("- 1\\. x\n\n> \\# y");
    expect(markdownToDocument(markdown)).toEqual(input);
  });

  it("keeps a nested list under a task item", () => {
    const input = doc({
      type: "taskList",
      content: [{ type: "taskItem", attrs: { checked: false }, content: [
        p(t("a")),
        { type: "bulletList", content: [{ type: "listItem", content: [p(t("b"))] }] },
      ] }],
    });
    expect(markdownToDocument(write(input).markdown)).toEqual(input);
  });

  it("appends the whole document for what Markdown cannot hold", () => {
    const cell = (type: string, text: string, colspan = 1): BodyNode => ({
      type, attrs: { colspan, rowspan: 1, colwidth: null }, content: [p(t(text))],
    });
    const input = doc({ type: "table", content: [
      { type: "tableRow", content: [cell("tableHeader", "h1", 2)] },
      { type: "tableRow", content: [cell("tableCell", "a|b")] },
    ] });
    const result = write(input);
    expect(result.unsupported).toEqual(["table:merged"]);
    expect(result.hasFallback).toBe(true);
    expect(result.markdown.startsWith("| h1 |\n| --- |\n| a\\|b |\n```pv-document\n")).toBe(true);
    expect(markdownToDocument(result.markdown)).toEqual(input);
  });

  it("keeps an aligned cell through the fallback block", () => {
    const input = doc({ type: "table", content: [{ type: "tableRow", content: [{ type: "tableHeader", attrs: { colspan: 1, rowspan: 1, colwidth: null, align: "center" }, content: [p(t("h"))] }] }] });
    expect(write(input).unsupported).toEqual(["table:align"]);
  });

  it("fences the fallback longer than any backtick run in it", () => {
    const input = doc(p(t("a```b", "superscript")));
    const result = write(input);
    expect(result.unsupported).toEqual(["mark:superscript"]);
    expect(result.markdown).toMatch(/\n````pv-document\n[\s\S]*\n````$/);
    expect(markdownToDocument(result.markdown)).toEqual(input);
  });

  it.each([
    ["leading blanks that would read as code", doc(p(t("    缩进"))), "    缩进"],
    ["a trailing line break", doc(p(t("a"), { type: "hardBreak" })), "a\n"],
    ["marks whose delimiters would run together", doc(p(t("a", "italic"), t("b", "italic", "bold"), t("c", "bold"))), "*a**b*****c**"],
  ])("keeps %s through the fallback block", (_name, input, markdown) => {
    const result = write(input);
    expect(result.unsupported).toEqual(["inline:roundTrip"]);
    expect(result.markdown.startsWith(markdown + "\n```pv-document\n")).toBe(true);
    expect(markdownToDocument(result.markdown)).toEqual(input);
  });

  it("does not reuse a kept separator that no longer fits the header", () => {
    const row = (type: string, ...texts: string[]): BodyNode => ({
      type: "tableRow",
      content: texts.map((x) => ({ type, attrs: { colspan: 1, rowspan: 1, colwidth: null }, content: [p(t(x))] })),
    });
    const table = (sep: string) => doc({ type: "table", attrs: { rawSeparator: sep }, content: [row("tableHeader", "a", "b"), row("tableCell", "1", "2")] });
    expect(write(table(" |:--|--:| ")).markdown).toBe("| a | b |\n|:--|--:|\n| 1 | 2 |");
    const widened = write(table("| --- |")).markdown;
    expect(widened).toBe("| a | b |\n| --- | --- |\n| 1 | 2 |");
    expect(markdownToDocument(widened).content[0].type).toBe("table");
  });

  it("writes links, wiki links and image widths as the options say", () => {
    const wiki: BodyNode = { type: "wikiLink", attrs: { id: "4", label: "新名", raw: "旧名|别名" } };
    const bare: BodyNode = { type: "wikiLink", attrs: { id: "5", label: "标题" } };
    const serializeLink = createLinkSerializer((_k, id) => (id === 5 ? "标题" : null), (_k, id) => (id === 5 ? "01. 标题" : null));
    const input = doc(p(t("see "), wiki, t(" and "), bare, t(" at "), { ...t("site"), marks: [{ type: "link", attrs: { href: "https://e.x/a b" } }] }));
    expect(documentToMarkdown(input, { serializeLink }).markdown).toBe("see [[旧名|别名]] and [[01. 标题|标题]] at [site](<https://e.x/a b>)");

    const wide = doc({ type: "imageBlock", attrs: { src: "a.png", width: 300 } });
    expect(write(wide).unsupported).toEqual(["imageBlock:width"]);
    expect(documentToMarkdown(wide, { serializeLink: noLinks, serializeImage: fileImageSerializer })).toEqual({ markdown: "![](a.png)", hasFallback: false, unsupported: [] });
  });

  it("writes a picture with parentheses in a file so it reads back as a picture", () => {
    const input = doc({ type: "imageBlock", attrs: { src: "附件/图 (1).png", width: null } });
    const result = serializeBody("character", { document: input }, noLinks)!;
    expect(result.markdown).toBe("![](<附件/图 (1).png>)");
    const read = markdownToDocument(result.markdown).content[0];
    expect(read.type).toBe("imageBlock");
    expect(decodeURI(String(read.attrs?.src))).toBe("附件/图 (1).png");
  });

  it("answers null for kinds and rows without a body", () => {
    expect(serializeBody("tag", { document: doc() }, noLinks)).toBeNull();
    expect(serializeBody("character", {}, noLinks)).toBeNull();
    expect(serializeBody("worldEntry", { content: "plain words" }, noLinks)).toBeNull();
    expect(serializeBody("worldEntry", { content: JSON.stringify(doc(p(t("x")))) }, noLinks)?.markdown).toBe("x");
  });

  it.each([
    [[], /输入不是文档对象/],
    [null, /输入不是文档对象/],
    [{ type: "paragraph", content: [] }, /"paragraph"/],
    [{ type: "doc" }, /content/],
  ])("refuses %j", (input, message) => {
    expect(() => write(input)).toThrow(message);
  });
});

describe("body round trip", () => {
  const mention: BodyNode = { type: "mention", attrs: { id: "7", label: "小岚", entityType: "character", raw: "阿岚|小岚" } };
  const resolveLink = (link: { raw: string }) => (link.raw === "阿岚|小岚" ? { type: "mention" as const, attrs: { ...mention.attrs } } : null);
  const link = { type: "link", attrs: { href: "https://e.x/p?q=1", title: null } };

  it.each([
    ["every mark", doc(p(t("粗", "bold"), t("斜", "italic"), t("删", "strike"), t("下", "underline"), t("小", "small"), { type: "text", text: "链", marks: [link, { type: "bold" }] }, t("码`", "code")))],
    ["nested marks", doc(p(t("a", "italic"), t("b", "italic", "bold"), t("c", "italic")))],
    ["characters Markdown would take", doc(p(t("a*b* _c_ [d](e) <u>f</u> \\ ` ~~g~~ &amp; ![h] |")))],
    ...["1. 数", "2) 数", "# 题", "> 引", "---", "+ 项", "- 项", "***", "```", "==="].map((text) => ["line start " + text, doc(p(t(text)))] as [string, BodyDocument]),
    ["a line break then a marker", doc(p(t("a"), { type: "hardBreak" }, t("- b")))],
    ["an exclamation mark before a link", doc(p(t("看!"), { type: "text", text: "这", marks: [link] }))],
    ["an empty task item", doc({ type: "taskList", content: [{ type: "taskItem", attrs: { checked: true }, content: [{ type: "paragraph" }] }] })],
    ["an aliased wiki link", doc(p(t("见 "), mention, t(" 了")))],
    ["headings of levels 1 to 4", doc(...[1, 2, 3, 4].map((level) => ({ type: "heading", attrs: { level }, content: [t("h" + level)] })))],
    ["a code block with a long backtick run", doc({ type: "codeBlock", attrs: { language: "ts" }, content: [t("a\n`````\nb")] })],
    ["a task list", doc({ type: "taskList", content: [
      { type: "taskItem", attrs: { checked: true }, content: [p(t("甲"))] },
      { type: "taskItem", attrs: { checked: false }, content: [p(t("乙"))] },
    ] })],
    ["a pipe table", doc({ type: "table", attrs: { rawSeparator: "| :-- | --- |" }, content: [
      { type: "tableRow", content: ["a", "b"].map((x) => ({ type: "tableHeader", attrs: { colspan: 1, rowspan: 1, colwidth: null }, content: [p(t(x, "bold"))] })) },
      { type: "tableRow", content: ["1|2", "*"].map((x) => ({ type: "tableCell", attrs: { colspan: 1, rowspan: 1, colwidth: null }, content: [p(t(x))] })) },
    ] })],
  ])("%s", (_name, input) => {
    const result = write(input);
    expect(result.hasFallback).toBe(false);
    expect(markdownToDocument(result.markdown, { resolveLink })).toEqual(input);
  });

  it("records heading levels 5 and 6 as written but read as 4", () => {
    const input = doc({ type: "heading", attrs: { level: 6 }, content: [t("深")] });
    expect(write(input).markdown).toBe("###### 深");
    expect(markdownToDocument("###### 深").content[0].attrs).toEqual({ level: 4 });
  });
});
