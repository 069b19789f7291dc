// One store per database table: the only road by which rows are written.
import type { Table } from "dexie";
import { db } from "./db";

export type Row = { id?: number } & object;
export type Patch = Record<string, unknown>;

export interface TableStore<T extends Row> {
  readonly name: string;
  readonly table: Table<T, number>;
  list(): Promise<T[]>;
  get(id: number): Promise<T | undefined>;
  bulkGet(ids: number[]): Promise<(T | undefined)[]>;
  insert(row: Omit<T, "id">): Promise<number>;
  put(row: T): Promise<void>;
  update(id: number, patch: Patch): Promise<void>;
  remove(id: number): Promise<void>;
  bulkInsert(rows: Omit<T, "id">[]): Promise<void>;
  clear(): Promise<void>;
}

/** A key counts as content unless it is a mark ("_…"), `id` or `order`. */
export function contentFieldsOf(patch: Patch): string[] {
  return Object.keys(patch).filter((k) => !k.startsWith("_") && k !== "id" && k !== "order");
}

/** The row with the patch merged and its dirty-field list kept up to date. */
export function applyPatch<T extends object>(row: T, patch: Patch): T {
  const next: Record<string, unknown> = { ...(row as Record<string, unknown>) };
  for (const [key, value] of Object.entries(patch)) {
    if (value === undefined) delete next[key];
    else next[key] = value;
  }
  const fields = contentFieldsOf(patch);
  if (fields.length > 0 && !("_dirtyFields" in patch)) {
    const old = (row as { _dirtyFields?: unknown })._dirtyFields;
    next._dirtyFields =
      Array.isArray(old) && old.length > 0 ? [...old, ...fields.filter((f) => !old.includes(f))] : fields;
  }
  return next as T;
}

/**
 * Merges a patch into each given row and writes them all in one transaction.
 * Rows are the caller's fresh reads; cascades, merges and renames use this
 * instead of one awaited update per row.
 */
export async function bulkPatch<T extends Row>(
  store: TableStore<T>,
  changes: ReadonlyArray<{ row: T; patch: Patch }>,
): Promise<void> {
  if (changes.length === 0) return;
  await store.table.bulkPut(changes.map(({ row, patch }) => applyPatch(row, patch)));
}

export function localTableStore<T extends Row>(table: Table<T, number>): TableStore<T> {
  return {
    name: table.name,
    table,
    list: () => table.toArray(),
    get: (id) => table.get(id),
    bulkGet: (ids) => table.bulkGet(ids),
    insert: async (row) => (await table.add(row as T)) as number,
    put: async (row) => {
      await table.put(row);
    },
    update: (id, patch) =>
      db.transaction("rw", table, async () => {
        const row = await table.get(id);
        if (!row) return;
        await table.put(applyPatch(row, patch));
      }),
    remove: (id) => table.delete(id),
    bulkInsert: async (rows) => {
      await table.bulkAdd(rows as T[]);
    },
    clear: () => table.clear(),
  };
}

function buildStores() {
  return {
    characters: localTableStore(db.characters),
    events: localTableStore(db.events),
    countries: localTableStore(db.countries),
    cities: localTableStore(db.cities),
    chapters: localTableStore(db.chapters),
    worldEntries: localTableStore(db.worldEntries),
    tags: localTableStore(db.tags),
    operationLog: localTableStore(db.operationLog),
    periods: localTableStore(db.periods),
    meta: localTableStore(db.meta),
  };
}

export type StoreMap = ReturnType<typeof buildStores>;

let stores: StoreMap | null = null;

/** The same map of table stores on every call. */
export function getStore(): StoreMap {
  stores ??= buildStores();
  return stores;
}
