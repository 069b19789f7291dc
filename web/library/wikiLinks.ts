// Wiki links ("[[target#anchor|alias]]") found in Markdown text.

export interface WikiLink {
  target: string;
  alias?: string;
  anchor?: string;
  raw: string;
}

export interface ExtractedWikiLink {
  target: string;
  alias?: string;
  raw: string;
  embed: boolean;
}

/** Splits the text between the brackets into its parts. */
export function parseWikiLink(raw: string): WikiLink {
  const bar = raw.indexOf("|");
  const targetPart = bar >= 0 ? raw.slice(0, bar) : raw;
  const alias = bar >= 0 ? raw.slice(bar + 1) : "";
  const hash = targetPart.indexOf("#");
  const target = (hash >= 0 ? targetPart.slice(0, hash) : targetPart).trim();
  const anchor = hash >= 0 ? targetPart.slice(hash + 1) : "";
  const link: WikiLink = { target, raw };
  if (alias) link.alias = alias;
  if (anchor) link.anchor = anchor;
  return link;
}

const FENCED = /```[\s\S]*?```/g;
const INLINE_CODE = /`[^`\n]*`/g;
const LINK = /(!?)\[\[([^\]\n]+)\]\]/g;

/** Every wiki link outside code, with embeds ("![[…]]") marked. */
export function extractWikiLinks(markdown: string): ExtractedWikiLink[] {
  const text = markdown.replace(FENCED, "").replace(INLINE_CODE, "");
  const out: ExtractedWikiLink[] = [];
  for (const m of text.matchAll(LINK)) {
    const inner = m[2];
    const bar = inner.indexOf("|");
    const targetPart = bar >= 0 ? inner.slice(0, bar) : inner;
    const hash = targetPart.indexOf("#");
    const target = (hash >= 0 ? targetPart.slice(0, hash) : targetPart).trim();
    if (!target) continue;
    const link: ExtractedWikiLink = { target, raw: m[0], embed: m[1] === "!" };
    const alias = bar >= 0 ? inner.slice(bar + 1).trim() : "";
    if (alias) link.alias = alias;
    out.push(link);
  }
  return out;
}
