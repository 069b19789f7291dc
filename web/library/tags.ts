// Named, coloured labels attached to rows by id.
import { db } from "./db";
import type { Tag } from "./records";
import { applyPatch, getStore } from "./tableStore";

export const TAG_PRESET_COLORS = [
  "#FF6B6B", "#4ECDC4", "#45B7D1", "#96CEB4", "#FFEAA7", "#DDA0DD", "#98D8C8", "#F7DC6F", "#BB8FCE", "#85C1E9",
] as const;

const TAGGED_TABLES = ["characters", "events", "countries", "worldEntries"] as const;
const zh = new Intl.Collator("zh");

export function pickTagColor(name: string): string {
  let h = 0;
  for (let i = 0; i < name.length; i++) h = (Math.imul(31, h) + name.charCodeAt(i)) | 0;
  return TAG_PRESET_COLORS[Math.abs(h) % 10];
}

export function isPresetTagColor(color: unknown): color is string {
  return typeof color === "string" && (TAG_PRESET_COLORS as readonly string[]).includes(color);
}

export function normalizeTagColor(color: unknown, name: string): string {
  return isPresetTagColor(color) ? color : pickTagColor(name);
}

export async function getAllTags(): Promise<Tag[]> {
  const tags = await getStore().tags.list();
  return tags.filter((t) => t.deleted !== true).sort((a, b) => zh.compare(a.name, b.name));
}

export function createTag(input: { name: string; category?: string; color: string }): Promise<number> {
  return getStore().tags.insert({ name: input.name.trim(), category: (input.category ?? "").trim(), color: input.color });
}

export async function updateTag(id: number, patch: { name?: string; category?: string; color?: string }): Promise<void> {
  const out: Record<string, unknown> = {};
  if (patch.name !== undefined) out.name = patch.name.trim();
  if (patch.category !== undefined) out.category = patch.category.trim();
  if (patch.color !== undefined) out.color = patch.color;
  await getStore().tags.update(id, out);
}

const idsOf = (row: { tags?: unknown }): number[] =>
  Array.isArray(row.tags) ? row.tags.filter((x): x is number => typeof x === "number") : [];

export async function getTagUsage(): Promise<Map<number, number>> {
  const usage = new Map<number, number>();
  for (const table of TAGGED_TABLES) {
    for (const row of await db[table].toArray()) {
      if (row.deleted === true) continue;
      for (const id of new Set(idsOf(row))) usage.set(id, (usage.get(id) ?? 0) + 1);
    }
  }
  return usage;
}

/** Rewrites the tag lists of every tagged row (deleted ones too), one table per bulk write. */
async function rewriteTagLists(rewrite: (tags: unknown[]) => unknown[] | null, after: () => Promise<void>) {
  await db.transaction("rw", [db.characters, db.events, db.countries, db.worldEntries, db.tags], async () => {
    for (const table of TAGGED_TABLES) {
      const rows = (await db[table].toArray()) as { tags?: unknown }[];
      const changed = rows.flatMap((row) => {
        if (!Array.isArray(row.tags)) return [];
        const next = rewrite(row.tags);
        return next ? [applyPatch(row, { tags: next })] : [];
      });
      if (changed.length > 0) await (db[table] as unknown as { bulkPut(rows: unknown[]): Promise<unknown> }).bulkPut(changed);
    }
    await after();
  });
}

export async function mergeTag(sourceId: number, targetId: number): Promise<void> {
  if (sourceId === targetId) return;
  await rewriteTagLists(
    (tags) => (tags.includes(sourceId) ? [...new Set(tags.map((x) => (x === sourceId ? targetId : x)))] : null),
    () => getStore().tags.update(sourceId, { deleted: true }),
  );
}

export async function deleteTag(id: number): Promise<void> {
  await rewriteTagLists(
    (tags) => (tags.includes(id) ? tags.filter((x) => x !== id) : null),
    () => getStore().tags.update(id, { deleted: true }),
  );
}
