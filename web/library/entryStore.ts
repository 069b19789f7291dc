// World entries: lore, novels and maps.
import type { BodyDocument } from "./bodyDocument";
import { worldBodyPatch } from "./bodyText";
import { MAP_CATEGORY, isMapEntry, isNovelEntry } from "./categoryNames";
import { notifyDataUpdated } from "./changeNotices";
import { genericCreateRow } from "./createRow";
import { db } from "./db";
import { listActive, softDelete, updateOfKind, type KindRules } from "./genericStore";
import { applyLocalOrder, makeGroupKey, saveGroupOrder, type OrderKind } from "./manualOrder";
import { logOperation, pendingStamp } from "./operationLog";
import type { WorldEntry } from "./records";
import { updateReferencesAfterRename } from "./references";
import { bulkPatch, getStore, type Patch } from "./tableStore";
import { taxonomySources } from "./taxonomySources";

const entryRules: KindRules<WorldEntry> = {
  store: () => getStore().worldEntries,
  targetType: "worldEntries",
  refType: "world",
  notFound: (id) => `WorldEntry not found: ${id}`,
  nameField: "title",
  plain: [
    "title", "content", "summary", "cover", "avatar", "image", "time", "endTime", "location", "parentId", "order",
    "isConcept", "category", "template",
  ],
  json: ["tags", "gallery", "custom", "relations"],
  // A written body replaces the legacy text form.
  documentExtras: { content: "" },
};

const COPIED = [
  "title", "cover", "avatar", "image", "gallery", "time", "endTime", "location", "template", "custom", "parentId",
  "order", "isConcept",
] as const;

export async function getEntries(): Promise<WorldEntry[]> {
  const rows = await listActive(getStore().worldEntries, "title");
  const owned = new Set(
    (await taxonomySources().categories()).filter((c) => c.enabled !== false).map((c) => c.name),
  );
  const lore = rows.filter((r) => !isNovelEntry(r) && !isMapEntry(r) && !owned.has(r.category ?? ""));
  return applyLocalOrder("entries", lore);
}

export function getAllEntries(): Promise<WorldEntry[]> {
  return listActive(getStore().worldEntries, "title");
}

export function getEntry(id: number): Promise<WorldEntry | undefined> {
  return getStore().worldEntries.get(id);
}

export async function createEntry(fields: Partial<WorldEntry>, options: { preset?: boolean } = {}): Promise<number> {
  const input = fields as Record<string, unknown>;
  const row: Record<string, unknown> = {};
  for (const key of COPIED) if (key in input) row[key] = input[key];
  row.content = fields.content ?? "";
  row.summary = fields.summary ?? "";
  row.category = fields.category ?? "";
  row.relations = fields.relations ?? [];
  row.tags = fields.tags ?? [];
  row.references = [];
  const template = (fields.template ?? "").trim() || "entry";
  const wantsPreset = options.preset !== false && String(row.content).trim() === "";
  return genericCreateRow({
    store: getStore().worldEntries,
    targetType: "worldEntries",
    row,
    preset: wantsPreset ? template : undefined,
    logs: [["title", row.title]],
  });
}

export function updateEntry(id: number, patch: Patch): Promise<void> {
  return updateOfKind(entryRules, id, patch);
}

/** The autosave of a world entry's body: no log and no label refresh. */
export async function saveEntryContent(id: number, title: string, document: BodyDocument): Promise<void> {
  const now = Date.now();
  try {
    await getStore().worldEntries.update(id, { title, ...worldBodyPatch(document), updatedAt: now, ...pendingStamp(now) });
  } catch (err) {
    console.error(`[saveEntryContent] 自动保存失败 id=${id}:`, err);
    throw err;
  }
}

export async function renameEntry(id: number, title: string): Promise<void> {
  const now = Date.now();
  await getStore().worldEntries.update(id, { title, updatedAt: now, ...pendingStamp(now) });
  updateReferencesAfterRename("world", id, title).catch(() => undefined);
  await logOperation("worldEntries", id, "title", "", title);
}

export async function renameCategoryEntries(oldName: string, newName: string): Promise<void> {
  if (!oldName.trim() || !newName.trim() || oldName === newName) return;
  const now = Date.now();
  const store = getStore().worldEntries;
  await db.transaction("rw", db.worldEntries, async () => {
    const rows = (await store.list()).filter((r) => r.deleted !== true && r.category === oldName);
    await bulkPatch(store, rows.map((row) => ({ row, patch: { category: newName, updatedAt: now, ...pendingStamp(now) } })));
  });
}

export function deleteEntry(id: number): Promise<void> {
  return softDelete(getStore().worldEntries, id, "worldEntries");
}

export interface EntryOrderItem {
  id: number;
  parentId: number | null;
  order: number;
}

export async function reorderEntries(items: readonly EntryOrderItem[]): Promise<void> {
  const store = getStore().worldEntries;
  const now = Date.now();
  const rows = await store.bulkGet(items.map((i) => i.id));
  const moved: { row: WorldEntry; patch: Patch }[] = [];
  const present: { item: EntryOrderItem; row: WorldEntry }[] = [];
  items.forEach((item, i) => {
    const row = rows[i];
    if (!row) return;
    if ((row.parentId ?? null) !== (item.parentId ?? null)) {
      moved.push({ row, patch: { parentId: item.parentId, updatedAt: now, ...pendingStamp(now) } });
    }
    present.push({ item, row: { ...row, parentId: item.parentId } });
  });
  if (moved.length) await db.transaction("rw", db.worldEntries, () => bulkPatch(store, moved));

  const parentIds = [...new Set(present.map((p) => p.row.parentId).filter((id): id is number => typeof id === "number"))];
  const parents = await store.bulkGet(parentIds);
  const parentRemote = new Map<number, number | undefined>(parentIds.map((id, i) => [id, parents[i]?._remoteId]));
  const groups = new Map<string, { kind: OrderKind; key: string; items: { remote: number; order: number }[] }>();
  for (const { item, row } of present) {
    if (isNovelEntry(row) || typeof row._remoteId !== "number") continue;
    const kind: OrderKind = row.category === MAP_CATEGORY ? "maps" : "entries";
    const parentId = row.parentId ?? null;
    const remote = parentId === null ? null : parentRemote.get(parentId);
    const key = makeGroupKey(row.category ?? "", parentId === null ? null : remote !== undefined ? remote : "local:" + parentId);
    const id = kind + "\u0000" + key;
    const group = groups.get(id) ?? { kind, key, items: [] };
    group.items.push({ remote: row._remoteId, order: item.order });
    groups.set(id, group);
  }
  for (const g of groups.values()) {
    saveGroupOrder(g.kind, g.key, [...g.items].sort((a, b) => a.order - b.order).map((x) => x.remote));
  }
  notifyDataUpdated();
}
