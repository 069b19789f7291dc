import { describe, expect, it } from "vitest";
import type { BodyDocument, BodyNode } from "./bodyDocument";
import { escapeHtml, hasRichText, renderRichText } from "./bodyHtml";
import { collectDocImages, entityBodyText, hasWorldBody, plainTextOf, worldBodyOf } from "./bodyText";
import { COUNTRY_BODY_SECTIONS, mergeDocSections, sectionText, sectionsFromHtml, splitDocSections } from "./docSections";
import { htmlToDoc } from "./htmlToDoc";

const t = (text: string, marks: BodyNode["marks"] = undefined): BodyNode => (marks ? { type: "text", text, marks } : { type: "text", text });
const p = (...content: BodyNode[]): BodyNode => ({ type: "paragraph", content });
const h2 = (text: string): BodyNode => ({ type: "heading", attrs: { level: 2 }, content: [t(text)] });
const doc = (...content: BodyNode[]): BodyDocument => ({ type: "doc", content });
const link = (href: string) => [{ type: "link", attrs: { href } }];

describe("plain text of bodies", () => {
  it.each([
    [JSON.stringify(doc(p(t("甲"), { type: "hardBreak" }, { type: "mention", attrs: { label: "阿岚" } }), p(t("乙")))), "甲\n阿岚\n乙"],
    ["<p>一 &amp; 二</p><p>三<br/>四&nbsp;</p>", "一 & 二\n\n三\n四"],
    ["  just text ", "  just text "],
    [null, ""],
  ])("plainTextOf(%j)", (value, expected) => {
    expect(plainTextOf(value)).toBe(expected);
  });

  it.each([
    ["event", { document: doc(p()), summary: "概要", content: "<p>经过</p>" }, "概要\n\n经过"],
    ["country", { description: "", system: "王制", geography: "山地", culture: "" }, "王制\n\n山地"],
    ["character", { document: doc(p(t(" 正文 "))), bio: "旧" }, "正文"],
    ["city", { summary: " 港口 " }, "港口"],
    ["world", { content: JSON.stringify(doc(p(t("条目")))) }, "条目"],
  ] as const)("entityBodyText of a %s", (kind, row, expected) => {
    expect(entityBodyText(kind, row)).toBe(expected);
  });

  it("reads world bodies in their three forms", () => {
    const d = doc(p(t("x")));
    expect(worldBodyOf({ document: d, content: "ignored" })).toBe(d);
    expect(worldBodyOf({ content: ` ${JSON.stringify(d)} ` })).toEqual(d);
    expect(worldBodyOf({ content: "  abc " })).toBe("abc");
    expect(hasWorldBody({ content: "   " })).toBe(false);
    expect(collectDocImages(JSON.stringify(doc({ type: "imageBlock", attrs: { src: "a.png" } }, { type: "blockquote", content: [{ type: "imageBlock", attrs: { src: "b.png" } }] })))).toEqual(["a.png", "b.png"]);
    expect(collectDocImages("{broken")).toEqual([]);
  });
});

describe("HTML of bodies", () => {
  it("escapes text and keeps only web, mail and in-page links", () => {
    const body = doc(
      p(t("<b>&'\"")),
      p(t("a", link("javascript:alert(1)")), t("b", link(" https://x.y/?q=<1> ")), t("c", link("#top")), t("d", link("MAILTO:a@b.c")), t("e", link("data:text/html,x"))),
      { type: "heading", attrs: { level: 6 }, content: [t("六", [{ type: "bold" }, { type: "italic" }])] },
    );
    expect(renderRichText(body)).toBe(
      "<p>&lt;b&gt;&amp;&#39;&quot;</p>" +
        '<p>a<a href="https://x.y/?q=1&gt;">b</a><a href="#top">c</a><a href="MAILTO:a@b.c">d</a>e</p>' +
        "<h4><strong><em>六</em></strong></h4>",
    );
  });

  it("renders references, pictures, tables and tasks", () => {
    const body = doc(
      p({ type: "mention", attrs: { id: "7", label: "阿<岚>", entityType: "character" } }, { type: "wikiLink", attrs: { id: "", label: "无", raw: "无" } }, { type: "wikiLink", attrs: { id: "3", raw: "王都" } }),
      { type: "imageBlock", attrs: { src: 'a".png', width: 120 } },
      { type: "table", content: [{ type: "tableRow", content: [{ type: "tableHeader", attrs: { colspan: 2, rowspan: 1 }, content: [p(t("h")), p(t("i"))] }] }] },
      { type: "taskList", content: [{ type: "taskItem", attrs: { checked: true }, content: [p(t("x"))] }] },
      { type: "codeBlock", content: [t("<x>")] },
    );
    expect(renderRichText(body, { resolveImage: (src) => "/img/" + src })).toBe(
      '<p><a class="ref" href="#/characters/7">阿&lt;岚&gt;</a>无<a class="ref" href="#/world/3">王都</a></p>' +
        '<figure class="doc-image"><img src="/img/a&quot;.png" alt="" loading="lazy" style="width:120px"></figure>' +
        '<div class="table-wrap"><table><tr><th colspan="2">hi</th></tr></table></div>' +
        '<ul class="task-list"><li class="task"><span class="task-box">☑</span><div class="task-body"><p>x</p></div></li></ul>' +
        "<pre><code>&lt;x&gt;</code></pre>",
    );
    expect(renderRichText(body.content[0], { resolveLink: (kind, id) => (kind === "world" ? null : `/${kind}/${id}`) })).toBe(
      '<p><a class="ref" href="/character/7">阿&lt;岚&gt;</a>无王都</p>',
    );
  });

  it("renders strings as paragraphs", () => {
    expect(renderRichText("一\n二\n\n\n<三>")).toBe("<p>一<br>二</p><p>&lt;三&gt;</p>");
    expect(renderRichText("<p>甲</p><p>乙</p>")).toBe("<p>甲</p><p>乙</p>");
    expect(renderRichText("  ")).toBe("");
    expect(escapeHtml(`<a href='x'>&"`)).toBe("&lt;a href=&#39;x&#39;&gt;&amp;&quot;");
  });

  it.each([
    [doc(p()), false],
    [doc(p(), { type: "horizontalRule" }), true],
    [doc(p(t(" "))), false],
    [doc(p(t("x"))), true],
    [" x ", true],
    ["  ", false],
  ])("hasRichText(%j) is %s", (value, expected) => {
    expect(hasRichText(value)).toBe(expected);
  });
});

describe("country sections", () => {
  it("splits at the section headings and merges back", () => {
    const body = doc(p(t("开头")), h2("地理环境"), p(t("山")), h2("别的"), { type: "horizontalRule" }, h2("政治制度"), p(t("王")), { type: "horizontalRule" });
    const sections = splitDocSections(body, COUNTRY_BODY_SECTIONS);
    expect(sections.map((s) => [s.title, s.nodes.length])).toEqual([["政治制度", 2], ["地理环境", 2], ["人文风貌", 0]]);
    expect(sectionText(sections[1].nodes)).toBe("山\n别的");
    const merged = mergeDocSections(sections);
    expect(merged.content.filter((n) => n.type === "heading").map((n) => n.content?.[0].text)).toEqual(["政治制度", "地理环境", "别的", "人文风貌"]);
    expect(merged.content.filter((n) => n.type === "horizontalRule")).toHaveLength(2);
    expect(splitDocSections(merged, COUNTRY_BODY_SECTIONS)).toEqual(sections);
  });

  it("lists items with a dot and reads HTML sections", () => {
    expect(sectionText([{ type: "bulletList", content: [{ type: "listItem", content: [p(t("一"))] }, { type: "listItem", content: [p(t("二"))] }] }, p()])).toBe("· 一\n· 二");
    expect(sectionsFromHtml("", ["甲"])).toEqual([{ title: "甲", nodes: [] }]);
    expect(sectionsFromHtml("<p>x</p><h2>乙</h2><p>y</p>", ["甲", "乙"]).map((s) => sectionText(s.nodes))).toEqual(["x", "y"]);
  });
});

describe("htmlToDoc", () => {
  it.each([
    ["<p>a<b>b</b></p>", [p(t("a"), t("b", [{ type: "bold" }]))]],
    ["  bare  ", [p(t("bare"))]],
    ["   ", [{ type: "paragraph" }]],
    ["<ul><li>一</li><li><em>二</em></li></ul><ol></ol>", [{ type: "bulletList", content: [{ type: "listItem", content: [p(t("一"))] }, { type: "listItem", content: [p(t("二", [{ type: "italic" }]))] }] }]],
    ["<h2>题</h2><blockquote>引</blockquote><pre>a\n b</pre><div>x<br>y</div><h5></h5>", [
      { type: "heading", attrs: { level: 2 }, content: [t("题")] },
      { type: "blockquote", content: [p(t("引"))] },
      { type: "codeBlock", content: [t("a\n b")] },
      p(t("x"), t("y")),
      { type: "paragraph" },
    ]],
  ])("reads %j", (html, content) => {
    expect(htmlToDoc(html)).toEqual({ doc: { type: "doc", content }, degraded: false });
  });

  it("falls back to patterns without an HTML parser", () => {
    expect(htmlToDoc("前<p>a<br><strong>b</strong></p><ul><li>x</li></ul>后", null)).toEqual({
      doc: { type: "doc", content: [p(t("前")), p(t("a"), t("\n"), t("b", [{ type: "bold" }])), { type: "bulletList", content: [{ type: "listItem", content: [p(t("x"))] }] }, p(t("后"))] },
      degraded: true,
    });
  });
});
