// What the capability layer reads: active rows by kind, and the tags.
import { db } from "./db";
import type { Tag } from "./records";

export type CapabilityKind = "character" | "event" | "country" | "world";
export const CAPABILITY_KINDS: readonly CapabilityKind[] = ["character", "event", "country", "world"];

export type LibraryRow = Record<string, unknown> & { id?: number };

export interface CapabilityStore {
  /** Active rows of the kind's table; any other kind reads world entries. */
  list(kind: string): Promise<LibraryRow[]>;
  /** The row, or null when missing or soft-deleted. */
  get(kind: string, id: number): Promise<LibraryRow | null>;
  /** Every tag row, deleted ones included. */
  tags(): Promise<Tag[]>;
}

function tableOf(kind: string) {
  switch (kind) {
    case "character":
      return db.characters;
    case "event":
      return db.events;
    case "country":
      return db.countries;
    default:
      return db.worldEntries;
  }
}

export function createLocalCapabilityStore(): CapabilityStore {
  return {
    list: async (kind) => ((await tableOf(kind).toArray()) as unknown as LibraryRow[]).filter((r) => r.deleted !== true),
    get: async (kind, id) => {
      const row = (await tableOf(kind).get(id)) as unknown as LibraryRow | undefined;
      return row && row.deleted !== true ? row : null;
    },
    tags: () => db.tags.toArray(),
  };
}
