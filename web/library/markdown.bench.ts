// Figures for writing and reading one 10 KB body as Markdown.
import { bench, describe } from "vitest";
import { benchBody } from "./benchBodies";
import { markdownToDocument } from "./markdownReader";
import { documentToMarkdown } from "./markdownWriter";

const sample = benchBody(0);
const serializeLink = (node: { attrs?: Record<string, unknown> }) => `[[${String(node.attrs?.label)}]]`;
const sampleMarkdown = documentToMarkdown(sample, { serializeLink }).markdown;

describe("Markdown of a 10 KB body", () => {
  bench("write", () => {
    documentToMarkdown(sample, { serializeLink });
  });

  bench("read", () => {
    markdownToDocument(sampleMarkdown);
  });
});
