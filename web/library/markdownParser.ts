// The one Markdown parser of the page, shared by every read and by the
// writer's read-back check.
import MarkdownIt from "markdown-it";
import type { MarkdownIt as MarkdownItInstance } from "markdown-it";

let parser: MarkdownItInstance | null = null;

export function markdownParser(): MarkdownItInstance {
  if (parser) return parser;
  // The default preset is CommonMark plus pipe tables and "~~"; its link
  // validation refuses script, file and non-image data addresses.
  parser = new MarkdownIt("default", { html: true, linkify: false, typographer: false, breaks: false });
  // Escaped characters must stay apart from plain text, or "\[\[x\]\]"
  // would read back as a wiki link.
  parser.core.ruler.disable("text_join");
  return parser;
}
