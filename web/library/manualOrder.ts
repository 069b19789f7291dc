// The user's own order of lists, per project, keyed by server ids.
import { MAP_CATEGORY, NOVEL_CATEGORY } from "./categoryNames";
import { readCurrentProjectId } from "./projectBindings";

export type OrderKind = "entries" | "characters" | "events" | "maps";
const ORDER_KINDS: readonly OrderKind[] = ["entries", "characters", "events", "maps"];

interface StoredOrder {
  v: 1;
  kinds: Partial<Record<OrderKind, Record<string, number[]>>>;
}

interface OrderableRow {
  id?: number;
  _remoteId?: number;
  category?: string;
  parentId?: number | null;
  order?: number;
}

const keyOf = (projectId: number) => "pv.order." + projectId;

function readStoredOrder(projectId: number): StoredOrder {
  const empty: StoredOrder = { v: 1, kinds: {} };
  let parsed: unknown;
  try {
    const text = globalThis.localStorage?.getItem(keyOf(projectId));
    if (!text) return empty;
    parsed = JSON.parse(text);
  } catch {
    return empty;
  }
  if (typeof parsed !== "object" || parsed === null) return empty;
  const { v, kinds } = parsed as { v?: unknown; kinds?: unknown };
  if (v !== 1 || typeof kinds !== "object" || kinds === null || Array.isArray(kinds)) return empty;
  const out: StoredOrder = { v: 1, kinds: {} };
  for (const kind of ORDER_KINDS) {
    const groups = (kinds as Record<string, unknown>)[kind];
    if (typeof groups !== "object" || groups === null || Array.isArray(groups)) continue;
    const clean: Record<string, number[]> = {};
    for (const [group, list] of Object.entries(groups)) {
      if (Array.isArray(list)) clean[group] = list.filter((n): n is number => typeof n === "number" && Number.isFinite(n));
    }
    out.kinds[kind] = clean;
  }
  return out;
}

export function makeGroupKey(category: string, parentRemoteId: number | string | null): string {
  const parent = parentRemoteId === null ? "root" : String(parentRemoteId);
  return category ? category + "\u0001" + parent : parent;
}

export function saveGroupOrder(kind: OrderKind, groupKey: string, remoteIds: readonly number[]): void {
  const projectId = readCurrentProjectId();
  if (projectId === null) return;
  const list = remoteIds.filter((n) => Number.isFinite(n));
  const stored = readStoredOrder(projectId);
  const groups = (stored.kinds[kind] ??= {});
  const old = groups[groupKey];
  if (old && old.length === list.length && old.every((id, i) => id === list[i])) return;
  groups[groupKey] = list;
  try {
    globalThis.localStorage?.setItem(keyOf(projectId), JSON.stringify(stored));
  } catch {
    // A full or missing storage just loses the order.
  }
}

export function hasLocalOrder(kind: OrderKind): boolean {
  const projectId = readCurrentProjectId();
  if (projectId === null) return false;
  const groups = readStoredOrder(projectId).kinds[kind];
  return !!groups && Object.keys(groups).length > 0;
}

/** The parent part of a group key, looked up among the given rows. */
function parentPart(row: OrderableRow, remoteIdOf: Map<number, number>): number | string | null {
  if (row.parentId == null) return null;
  const remote = remoteIdOf.get(row.parentId);
  return remote !== undefined ? remote : "local:" + row.parentId;
}

function kindOf(row: OrderableRow, defaultKind: OrderKind): OrderKind | null {
  if (row.category === undefined) return defaultKind;
  if (row.category === NOVEL_CATEGORY) return null;
  return row.category === MAP_CATEGORY ? "maps" : "entries";
}

export function applyLocalOrder<T extends OrderableRow>(defaultKind: OrderKind, rows: readonly T[]): T[] {
  const copies = rows.map((r) => ({ ...r }));
  const projectId = readCurrentProjectId();
  if (copies.length === 0 || projectId === null) return copies;
  const stored = readStoredOrder(projectId);
  if (Object.keys(stored.kinds).length === 0) return copies;

  const remoteIdOf = new Map<number, number>();
  for (const r of copies) {
    if (typeof r.id === "number" && typeof r._remoteId === "number") remoteIdOf.set(r.id, r._remoteId);
  }
  const groups = new Map<string, { kind: OrderKind; key: string; items: { row: T; index: number }[] }>();
  copies.forEach((row, index) => {
    const kind = kindOf(row, defaultKind);
    if (kind === null) return;
    const key = makeGroupKey(row.category ?? "", parentPart(row, remoteIdOf));
    const id = kind + "\u0000" + key;
    let g = groups.get(id);
    if (!g) groups.set(id, (g = { kind, key, items: [] }));
    g.items.push({ row, index });
  });
  for (const g of groups.values()) {
    const list = stored.kinds[g.kind]?.[g.key] ?? [];
    const pos = new Map<number, number>();
    list.forEach((remote, i) => {
      if (!pos.has(remote)) pos.set(remote, i);
    });
    const rank = (row: T) => (typeof row._remoteId === "number" ? pos.get(row._remoteId) : undefined);
    g.items.sort((a, b) => {
      const ra = rank(a.row);
      const rb = rank(b.row);
      if (ra !== undefined && rb !== undefined) return ra - rb;
      if (ra !== undefined) return -1;
      if (rb !== undefined) return 1;
      return (a.row.order ?? 0) - (b.row.order ?? 0) || a.index - b.index;
    });
    g.items.forEach((item, i) => {
      item.row.order = i;
    });
  }
  return copies;
}
