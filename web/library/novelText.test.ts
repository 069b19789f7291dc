import { describe, expect, it } from "vitest";
import { flattenNovel, toMarkdown, toTxt } from "./novelText";

const entry = (id: number, parentId: number | null, order: number, title: string, content: unknown) => ({
  id, parentId, order, title,
  content: typeof content === "string" ? content : JSON.stringify(content),
});

describe("novel text", () => {
  const body = {
    type: "doc",
    content: [
      { type: "heading", content: [{ type: "text", text: "节" }] },
      { type: "paragraph", content: [{ type: "text", text: "x", marks: [{ type: "bold" }, { type: "italic" }] }, { type: "mention", attrs: { label: " 阿岚 " } }] },
      { type: "orderedList", content: [{ type: "listItem", content: [{ type: "paragraph", content: [{ type: "text", text: "一" }] }] }] },
      { type: "imageBlock", attrs: { src: " a.png " } },
      { type: "horizontalRule" },
    ],
  };
  const records = [entry(2, 1, 0, "第一章", body), entry(1, 99, 0, "卷", "  abc  "), entry(3, 1, -1, "序", "")];

  it("flattens the tree depth first in both forms", () => {
    expect(flattenNovel(records)).toEqual([
      { title: "卷", depth: 1, text: "abc" },
      { title: "序", depth: 2, text: "" },
      { title: "第一章", depth: 2, text: "节\nx阿岚\n1. 一", images: ["a.png"] },
    ]);
    expect(flattenNovel(records, { markdown: true })[2].text).toBe("## 节\n\n***x***阿岚\n\n1. 一\n\n![]( a.png )\n\n---");
  });

  it("joins chapters into one document", () => {
    const chapters = [{ title: "第一章", depth: 1, text: "正文\n\n\n\n尾" }, { title: "深", depth: 6, text: "" }];
    expect(toMarkdown(chapters, { title: "书" })).toBe("# 书\n\n## 第一章\n\n正文\n\n尾\n\n###### 深\n");
    expect(toTxt(chapters, { title: "书" })).toBe("书\n\n第一章\n\n正文\n\n\n\n尾\n\n深\n");
  });
});
