// Entries as a forest: children under their parents, each level in order.
import type { WorldEntry } from "./records";

export interface EntryTreeNode {
  entry: WorldEntry;
  children: EntryTreeNode[];
}

/** The forest of entries; an entry whose parent is not given is a root. */
export function buildEntryTree(entries: readonly WorldEntry[]): EntryTreeNode[] {
  const nodes = new Map<number, EntryTreeNode>();
  for (const entry of entries) if (typeof entry.id === "number") nodes.set(entry.id, { entry, children: [] });
  const roots: EntryTreeNode[] = [];
  for (const entry of entries) {
    const node = typeof entry.id === "number" ? nodes.get(entry.id)! : { entry, children: [] };
    const parent = entry.parentId != null && entry.parentId !== entry.id ? nodes.get(entry.parentId) : undefined;
    (parent ? parent.children : roots).push(node);
  }
  const sortLevel = (level: EntryTreeNode[]) => {
    level.sort((a, b) => (a.entry.order ?? 0) - (b.entry.order ?? 0) || (a.entry.id ?? 0) - (b.entry.id ?? 0));
    level.forEach((n) => sortLevel(n.children));
  };
  sortLevel(roots);
  return roots;
}
