// The browser database of the world library.
import Dexie, { type DBCoreMutateRequest, type Table } from "dexie";
import { currentActor } from "./actor";
import type {
  Character,
  City,
  Country,
  Event,
  LegacyChapter,
  MapViewRow,
  OperationLogEntry,
  Period,
  ProjectMeta,
  Tag,
  WorldEntry,
} from "./records";

export const DB_NAME = "PlumvaleDB";
/** Dexie stores ten times the schema version as the IndexedDB version. */
export const SCHEMA_VERSION = 10;

const V3 = {
  characters: "++id, name, race, element, occupation, nationalityLegacy, countryId, deleted, _syncStatus",
  events: "++id, title, time, parentEventId, isMajor, deleted, _syncStatus",
  countries: "++id, name, parentId, deleted, _syncStatus",
  worldEntries: "++id, title, category, parentId, deleted, _syncStatus",
  tags: "++id, name, category",
  operationLog: "++id, timestamp, targetType, targetId",
};
const V5 = { ...V3, periods: "++id, startTime, deleted" };
const V6 = {
  ...V5,
  characters: "++id, name, race, element, occupation, nationalityLegacy, countryId, isMajor, deleted, _syncStatus",
  meta: "id",
};
const V7 = { ...V6, periods: "++id, startTime, deleted, _syncStatus", meta: "id, _syncStatus" };
const V8 = { ...V7, cities: "++id, name, countryId, deleted, _syncStatus" };
const V9 = { ...V8, mapViews: "key, mapId, updatedAt" };
const V10 = { chapters: "++id, novelId, parentId, kind, deleted, _syncStatus" };

/** The index strings of every declared schema version, oldest first. */
export const SCHEMA_STEPS: ReadonlyArray<readonly [number, Record<string, string>]> = [
  [3, V3],
  [5, V5],
  [6, V6],
  [7, V7],
  [8, V8],
  [9, V9],
  [10, V10],
];

export type MutationType = "add" | "put" | "delete" | "deleteRange";

/** One completed write on a table, as seen below the table API. */
export interface TableMutation {
  table: string;
  type: MutationType;
  /** Keys of the written or deleted rows; empty for range deletes. */
  keys: unknown[];
  /** The written rows for add and put; empty for deletes. */
  values: unknown[];
  /** The actor current when the write was issued. */
  actor: string;
}

export type TableMutationListener = (mutation: TableMutation) => void;

export class PlumvaleDB extends Dexie {
  characters!: Table<Character, number>;
  events!: Table<Event, number>;
  countries!: Table<Country, number>;
  cities!: Table<City, number>;
  chapters!: Table<LegacyChapter, number>;
  worldEntries!: Table<WorldEntry, number>;
  tags!: Table<Tag, number>;
  operationLog!: Table<OperationLogEntry, number>;
  periods!: Table<Period, number>;
  meta!: Table<ProjectMeta, number>;
  mapViews!: Table<MapViewRow, string>;

  private readonly mutationListeners = new Map<string, TableMutationListener>();

  constructor(name: string = DB_NAME) {
    super(name);
    for (const [version, stores] of SCHEMA_STEPS) this.version(version).stores(stores);
    this.use({
      stack: "dbcore",
      name: "pv-table-mutations",
      create: (down) => ({
        ...down,
        table: (tableName) => {
          const table = down.table(tableName);
          return {
            ...table,
            mutate: async (req) => {
              const actor = currentActor();
              const res = await table.mutate(req);
              if (this.mutationListeners.size > 0) this.announceWhenDone(tableName, req, res.results, actor);
              return res;
            },
          };
        },
      }),
    });
  }

  /**
   * Observes every completed add, put and delete on every table; the folder
   * write-back attaches here. A listener with a name replaces the earlier one
   * of that name. Answers the detach function.
   */
  onTableMutation(name: string, listener: TableMutationListener): () => void {
    this.mutationListeners.set(name, listener);
    return () => {
      if (this.mutationListeners.get(name) === listener) this.mutationListeners.delete(name);
    };
  }

  private announceWhenDone(table: string, req: DBCoreMutateRequest, results: unknown[] | undefined, actor: string) {
    const mutation: TableMutation = {
      table,
      type: req.type,
      keys: req.type === "deleteRange" ? [] : [...(results ?? req.keys ?? [])],
      values: req.type === "add" || req.type === "put" ? [...req.values] : [],
      actor,
    };
    const fire = () => {
      for (const listener of [...this.mutationListeners.values()]) {
        try {
          listener(mutation);
        } catch (err) {
          console.error("[db] mutation listener failed:", err);
        }
      }
    };
    // Announce only once the transaction has committed, so an aborted batch
    // is never written back.
    const trans = req.trans as unknown as Partial<IDBTransaction>;
    if (typeof trans.addEventListener === "function") trans.addEventListener("complete", fire);
    else fire();
  }
}

/** The page's one database instance. */
export const db = new PlumvaleDB();

/** The project row; a missing row reads as an empty one. */
export async function readProjectMeta(): Promise<ProjectMeta> {
  const row = await db.meta.get(1);
  return row ?? { id: 1, worldName: "", tagline: "", coverUrl: "", updatedAt: 0 };
}
