// The common tail of every create: stamps, preset body, insert, log.
import type { BodyDocument } from "./bodyDocument";
import { logOperations, pendingStamp, plainLogValue } from "./operationLog";
import { taxonomySources } from "./taxonomySources";
import type { Row, TableStore } from "./tableStore";

export interface CreateRequest<T extends Row> {
  store: TableStore<T>;
  targetType: string;
  row: Record<string, unknown>;
  /** Template whose preset body the new row gets; none for no preset. */
  preset?: string;
  /** Fields logged from the empty string to their value. */
  logs: ReadonlyArray<readonly [string, unknown]>;
}

export async function genericCreateRow<T extends Row>(req: CreateRequest<T>): Promise<number> {
  const now = Date.now();
  const row: Record<string, unknown> = { ...req.row, createdAt: now, updatedAt: now, deleted: false, ...pendingStamp(now) };
  if (req.preset !== undefined) {
    const preset: BodyDocument | null | undefined = await taxonomySources().bodyPreset(req.preset);
    if (preset) row.document = preset;
  }
  const id = await req.store.insert(row as Omit<T, "id">);
  await logOperations(
    req.logs.map(([field, value]) => ({ targetType: req.targetType, targetId: id, field, oldValue: "", newValue: plainLogValue(value) })),
  );
  return id;
}
