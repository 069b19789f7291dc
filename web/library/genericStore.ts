// Operations shared by every kind: active lists, lookups and soft delete.
import { logOperation, pendingStamp, type LogItem, jsonLogValue, plainLogValue, logOperations } from "./operationLog";
import { inReferenceOrder, refreshReferenceLabels, updateReferencesAfterRename, type RefType } from "./references";
import { type Patch, type Row, type TableStore } from "./tableStore";

export function compareFieldValues(a: unknown, b: unknown): number {
  const x = a ?? "";
  const y = b ?? "";
  if (typeof x === "number" && typeof y === "number") return x - y;
  const sx = String(x);
  const sy = String(y);
  return sx < sy ? -1 : sx > sy ? 1 : 0;
}

/** Rows not soft-deleted, sorted by one field; ties keep key order. */
export async function listActive<T extends Row>(store: TableStore<T>, field: string): Promise<T[]> {
  const rows = await store.list();
  return rows
    .filter((r) => (r as { deleted?: unknown }).deleted !== true)
    .sort((a, b) => compareFieldValues((a as Record<string, unknown>)[field], (b as Record<string, unknown>)[field]));
}

export function getById<T extends Row>(store: TableStore<T>, id: number): Promise<T | undefined> {
  return store.get(id);
}

/** Marks the row deleted without touching `updatedAt`; always logged. */
export async function softDelete<T extends Row>(store: TableStore<T>, id: number, targetType: string): Promise<void> {
  await store.update(id, { deleted: true, ...pendingStamp(Date.now()) });
  await logOperation(targetType, id, "deleted", "false", "true");
}

export interface KindRules<T extends Row> {
  store: () => TableStore<T>;
  targetType: string;
  refType: RefType;
  notFound: (id: number) => string;
  nameField: "name" | "title";
  plain: readonly string[];
  json: readonly string[];
  /** Extra fields written along with a new body document. */
  documentExtras?: Patch;
}

/**
 * The update of one kind: only the kind's fields are taken, each logged,
 * a body's labels refreshed first, and a rename carried on afterwards.
 */
export async function updateOfKind<T extends Row>(rules: KindRules<T>, id: number, patch: Patch): Promise<void> {
  const run = async () => {
    const store = rules.store();
    const row = (await store.get(id)) as Record<string, unknown> | undefined;
    if (!row) throw new Error(rules.notFound(id));
    const now = Date.now();
    const out: Patch = { updatedAt: now, ...pendingStamp(now) };
    const logs: LogItem[] = [];
    const log = (field: string, oldValue: string | undefined, newValue: string | undefined) =>
      logs.push({ targetType: rules.targetType, targetId: id, field, oldValue, newValue });
    for (const field of rules.plain) {
      if (!(field in patch)) continue;
      out[field] = patch[field];
      log(field, plainLogValue(row[field]), plainLogValue(patch[field]));
    }
    for (const field of rules.json) {
      if (!(field in patch)) continue;
      out[field] = patch[field];
      log(field, jsonLogValue(row[field]), jsonLogValue(patch[field]));
    }
    if ("document" in patch) {
      out.document = await refreshReferenceLabels(patch.document);
      if (rules.documentExtras) for (const [k, v] of Object.entries(rules.documentExtras)) if (!(k in patch)) out[k] = v;
    }
    await logOperations(logs);
    await store.update(id, out);
    if (rules.nameField in patch) {
      const name = patch[rules.nameField];
      // Detached: the caller does not wait for every linking row to be rewritten.
      updateReferencesAfterRename(rules.refType, id, typeof name === "string" ? name : "").catch(() => undefined);
    }
  };
  // A body save joins the reference chain so a running rename cannot undo it.
  if ("document" in patch) return inReferenceOrder(run);
  return run();
}
