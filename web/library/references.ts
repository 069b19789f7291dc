// Labels of mentions and wiki links follow the names of what they point at.
import { type BodyDocument, type BodyNode, isPlainObject } from "./bodyDocument";
import { db } from "./db";
import type { Character, Country, Event, NoteRelation, WorldEntry } from "./records";
import { applyPatch, type Patch } from "./tableStore";

export type RefType = "character" | "event" | "country" | "world";

export interface BodyRef {
  id: string;
  entityType: string;
}

export function refTypeOf(node: BodyNode): string | null {
  if (node.type === "wikiLink") return "world";
  if (node.type === "mention") {
    const t = node.attrs?.entityType;
    return typeof t === "string" ? t : "";
  }
  return null;
}

export function refKey(type: string, id: string | number): string {
  return type + ":" + id;
}

function refIdOf(node: BodyNode): string {
  const id = node.attrs?.id;
  return id === undefined || id === null ? "" : String(id);
}

export function collectRefs(doc: BodyNode): BodyRef[] {
  const out: BodyRef[] = [];
  const walk = (node: BodyNode) => {
    const type = refTypeOf(node);
    if (type !== null) {
      const id = refIdOf(node);
      if (id !== "") out.push({ id, entityType: type });
    }
    if (Array.isArray(node.content)) node.content.forEach(walk);
  };
  if (isPlainObject(doc)) walk(doc);
  return out;
}

export function hasRef(doc: unknown, type: string, id: string | number): boolean {
  if (!isPlainObject(doc)) return false;
  const key = refKey(type, id);
  return collectRefs(doc as unknown as BodyNode).some((r) => refKey(r.entityType, r.id) === key);
}

/** A copy with the labels from the map, sharing every unchanged subtree. */
export function retitleRefs<T extends BodyNode>(node: T, labels: ReadonlyMap<string, string>): T {
  const type = refTypeOf(node);
  if (type !== null) {
    const label = labels.get(refKey(type, refIdOf(node)));
    if (label && label !== node.attrs?.label) return { ...node, attrs: { ...node.attrs, label } };
    return node;
  }
  if (!Array.isArray(node.content)) return node;
  let changed = false;
  const content = node.content.map((child) => {
    const next = retitleRefs(child, labels);
    if (next !== child) changed = true;
    return next;
  });
  return changed ? { ...node, content } : node;
}

export function retitleOneRef(doc: unknown, type: string, id: string | number, label: string): BodyDocument | null {
  if (!isPlainObject(doc)) return null;
  const next = retitleRefs(doc as unknown as BodyNode, new Map([[refKey(type, String(id)), label]]));
  return next === (doc as unknown) ? null : (next as BodyDocument);
}

const TABLE_OF: Record<string, "characters" | "events" | "countries" | "worldEntries"> = {
  character: "characters",
  event: "events",
  country: "countries",
  world: "worldEntries",
};

function nameOf(row: { name?: unknown; title?: unknown }): string {
  const value = row.name !== undefined ? row.name : row.title;
  return typeof value === "string" ? value : "";
}

// Renames and label refreshes run one after another on one page-wide chain,
// so an older name can never be written over a newer one.
let chain: Promise<unknown> = Promise.resolve();

export function inReferenceOrder<T>(task: () => Promise<T>): Promise<T> {
  const run = chain.then(task, task);
  chain = run.catch(() => undefined);
  return run;
}

/** The label refresh itself; callers already on the chain use this. */
export async function refreshReferenceLabels<T>(doc: T): Promise<T> {
  if (!isPlainObject(doc)) return doc;
  const refs = collectRefs(doc as unknown as BodyNode);
  if (refs.length === 0) return doc;
  const idsByType = new Map<string, Set<number>>();
  for (const ref of refs) {
    if (!TABLE_OF[ref.entityType] || !/^-?\d+$/.test(ref.id.trim())) continue;
    const ids = idsByType.get(ref.entityType) ?? new Set<number>();
    ids.add(Number(ref.id.trim()));
    idsByType.set(ref.entityType, ids);
  }
  const labels = new Map<string, string>();
  for (const [type, idSet] of idsByType) {
    const ids = [...idSet];
    const rows = await (db[TABLE_OF[type]] as unknown as { bulkGet(ids: number[]): Promise<unknown[]> }).bulkGet(ids);
    rows.forEach((row, i) => {
      if (row) labels.set(refKey(type, ids[i]), nameOf(row as { name?: unknown; title?: unknown }));
    });
  }
  if (labels.size === 0) return doc;
  return retitleRefs(doc as unknown as BodyNode, labels) as unknown as T;
}

export function syncReferenceLabels<T>(doc: T): Promise<T> {
  return inReferenceOrder(() => refreshReferenceLabels(doc));
}

function renamedNotes(list: unknown, id: number, name: string): NoteRelation[] | null {
  if (!Array.isArray(list)) return null;
  let changed = false;
  const next = (list as NoteRelation[]).map((item) => {
    if (item && item.targetId === id && item.name !== name) {
      changed = true;
      return { ...item, name };
    }
    return item;
  });
  return changed ? next : null;
}

function legacyContentPatch(content: unknown, type: string, id: number, name: string): string | null {
  if (typeof content !== "string" || content.trim() === "") return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(content);
  } catch {
    return null;
  }
  const next = retitleOneRef(parsed, type, id, name);
  return next ? JSON.stringify(next) : null;
}

async function propagateRename(type: RefType, id: number, name: string): Promise<void> {
  await db.transaction("rw", [db.characters, db.events, db.countries, db.worldEntries], async () => {
    const [characters, events, countries, entries] = await Promise.all([
      db.characters.toArray(),
      db.events.toArray(),
      db.countries.toArray(),
      db.worldEntries.toArray(),
    ]);
    const docPatch = (row: { document?: unknown }): Patch => {
      const doc = retitleOneRef(row.document, type, id, name);
      return doc ? { document: doc } : {};
    };
    const changed = <T extends { id?: number; deleted?: boolean }>(rows: T[], patchOf: (row: T) => Patch) =>
      rows
        .filter((row) => typeof row.id === "number" && row.deleted !== true)
        .map((row) => ({ row, patch: patchOf(row) }))
        .filter(({ patch }) => Object.keys(patch).length > 0)
        .map(({ row, patch }) => applyPatch(row, patch));

    const characterRows = changed<Character>(characters, (row) => {
      const patch = docPatch(row);
      const notes = type === "world" ? renamedNotes(row.relatedNotes, id, name) : null;
      return notes ? { ...patch, relatedNotes: notes } : patch;
    });
    const eventRows = changed<Event>(events, docPatch);
    const countryRows = changed<Country>(countries, docPatch);
    const entryRows = changed<WorldEntry>(entries, (row) => {
      const patch = docPatch(row);
      const relations = type === "world" ? renamedNotes(row.relations, id, name) : null;
      if (relations) patch.relations = relations;
      const content = legacyContentPatch(row.content, type, id, name);
      if (content !== null) patch.content = content;
      return patch;
    });
    await Promise.all([
      characterRows.length && db.characters.bulkPut(characterRows),
      eventRows.length && db.events.bulkPut(eventRows),
      countryRows.length && db.countries.bulkPut(countryRows),
      entryRows.length && db.worldEntries.bulkPut(entryRows),
    ]);
  });
}

/** Carries a new name into every body and relation list that points at the row. */
export function updateReferencesAfterRename(type: RefType, id: number, name: string): Promise<void> {
  return inReferenceOrder(() => propagateRename(type, id, name));
}
