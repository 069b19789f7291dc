// One log entry per changed field, and the pending stamp for the sync.
import { readCurrentProjectId } from "./projectBindings";
import type { OperationLogEntry } from "./records";
import { getStore } from "./tableStore";

export interface PendingStamp {
  _syncStatus: "pending";
  _lastModified: number;
}

export function pendingStamp(time: number): PendingStamp {
  return { _syncStatus: "pending", _lastModified: time };
}

/** A plain field as text; a list in a plain field is comma-joined. */
export function plainLogValue(value: unknown): string {
  if (value === undefined || value === null) return "";
  if (Array.isArray(value)) return value.join(",");
  return String(value);
}

/** A list or map field as JSON text; never-set stays absent. */
export function jsonLogValue(value: unknown): string | undefined {
  return value === undefined ? undefined : JSON.stringify(value);
}

export interface LogItem {
  targetType: string;
  targetId: number;
  field: string;
  oldValue?: string;
  newValue?: string;
}

function entryOf(item: LogItem, projectId: number | null): OperationLogEntry | null {
  if (item.field !== "deleted" && item.oldValue === item.newValue) return null;
  const entry: OperationLogEntry = {
    timestamp: Date.now(),
    targetType: item.targetType,
    targetId: item.targetId,
    field: item.field,
  };
  if (projectId !== null) entry.projectId = projectId;
  if (item.oldValue !== undefined) entry.oldValue = item.oldValue;
  if (item.newValue !== undefined) entry.newValue = item.newValue;
  return entry;
}

export async function logOperation(
  targetType: string,
  targetId: number,
  field: string,
  oldValue?: string,
  newValue?: string,
): Promise<void> {
  const entry = entryOf({ targetType, targetId, field, oldValue, newValue }, readCurrentProjectId());
  if (entry) await getStore().operationLog.insert(entry);
}

/** Several entries written together (cascades and merges). */
export async function logOperations(items: readonly LogItem[]): Promise<void> {
  const projectId = readCurrentProjectId();
  const entries = items.map((item) => entryOf(item, projectId)).filter((e): e is OperationLogEntry => e !== null);
  if (entries.length > 0) await getStore().operationLog.bulkInsert(entries);
}
