// Wiki links resolved against the open folder's index of names.
import type { BodyDocument } from "./bodyDocument";
import { normalizeLinkKey } from "./linkKeys";
import { markdownToDocument, type LinkResolver } from "./markdownReader";

export type LinkTargetKind = "character" | "event" | "country" | "worldEntry" | "tag" | "period";

export interface LinkTarget {
  relPath: string;
  title: string;
  kind: LinkTargetKind;
  id: number;
}

export interface LinkIndex {
  byKey: ReadonlyMap<string, readonly LinkTarget[]>;
}

export function createLinkResolver(index: LinkIndex): LinkResolver {
  return (link) => {
    if (link.target === "") return { type: "wikiLink", attrs: { id: "", label: link.alias ?? link.raw, raw: link.raw } };
    const target = index.byKey.get(normalizeLinkKey(link.target))?.find((t) => t.kind !== "tag");
    if (!target) return null;
    const label = link.alias ?? link.target;
    if (target.kind === "character" || target.kind === "event" || target.kind === "country") {
      return { type: "mention", attrs: { id: String(target.id), label, entityType: target.kind, raw: link.raw } };
    }
    if (target.kind === "worldEntry") return { type: "wikiLink", attrs: { id: String(target.id), label, raw: link.raw } };
    return null;
  };
}

// The folder mirror registers its index here while a folder is open.
let openFolderIndex: LinkIndex | null = null;

export function setOpenFolderLinkIndex(index: LinkIndex | null): void {
  openFolderIndex = index;
}

export function bodyDocFromMarkdown(markdown: string, options: { unresolvedLinks?: "keep" } = {}): BodyDocument {
  const resolver = openFolderIndex ? createLinkResolver(openFolderIndex) : null;
  return markdownToDocument(markdown, {
    resolveLink: (link) => {
      const resolved = resolver ? resolver(link) : null;
      if (resolved || options.unresolvedLinks !== "keep" || link.target === "") return resolved;
      return { type: "wikiLink", attrs: { id: "", label: link.alias ?? link.target, raw: link.raw } };
    },
  });
}

export interface ParsedRow {
  relPath: string;
  entity: Record<string, unknown>;
  bodyMarkdown: string;
}

export interface BodyData {
  characters?: ParsedRow[];
  countries?: ParsedRow[];
  events?: ParsedRow[];
  worldEntries?: ParsedRow[];
}

export interface BodyReport {
  unparsedBodies: { relPath: string; error: string }[];
}

/** Reads every body of a folder load into its row; failures go to the report. */
export function applyDocumentBodies(index: LinkIndex, data: BodyData, report: BodyReport): void {
  const resolveLink = createLinkResolver(index);
  for (const table of ["characters", "countries", "events", "worldEntries"] as const) {
    for (const row of data[table] ?? []) {
      try {
        row.entity.document = markdownToDocument(row.bodyMarkdown, { resolveLink });
        if (table === "worldEntries") row.entity.content = "";
      } catch (err) {
        report.unparsedBodies.push({ relPath: row.relPath, error: err instanceof Error ? err.message : String(err) });
      }
    }
  }
}
