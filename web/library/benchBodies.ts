// A 10 KB body for the figures of the library core.
import type { BodyDocument, BodyNode } from "./bodyDocument";

const SENTENCE = "风从北境吹来，城墙上的旗帜猎猎作响，守夜人握紧了长枪。";

export function benchBody(seed: number): BodyDocument {
  const content: BodyNode[] = [{ type: "heading", attrs: { level: 2 }, content: [{ type: "text", text: "第" + seed + "节" }] }];
  let size = 0;
  for (let i = 0; size < 10_000; i++) {
    const text = `${SENTENCE}${seed}-${i} `;
    size += text.length * 3;
    content.push({
      type: "paragraph",
      content: [
        { type: "text", text },
        { type: "text", text: "重要", marks: [{ type: "bold" }] },
        { type: "wikiLink", attrs: { id: "1", label: "王都" } },
      ],
    });
  }
  return { type: "doc", content };
}
