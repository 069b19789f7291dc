import Dexie from "dexie";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { runAsActorAsync } from "./actor";
import { db, PlumvaleDB, readProjectMeta, SCHEMA_STEPS, type TableMutation } from "./db";
import { resetLibrary } from "./testDb";

beforeEach(resetLibrary);

describe("PlumvaleDB", () => {
  it("opens at version 100 with every store and index", async () => {
    await db.open();
    expect(db.verno).toBe(10);
    expect(db.backendDB().version).toBe(100);
    expect(db.tables.map((t) => t.name).sort()).toEqual(
      ["chapters", "characters", "cities", "countries", "events", "mapViews", "meta", "operationLog", "periods", "tags", "worldEntries"],
    );
    expect(db.characters.schema.indexes.map((i) => i.name)).toEqual(
      ["name", "race", "element", "occupation", "nationalityLegacy", "countryId", "isMajor", "deleted", "_syncStatus"],
    );
    expect(db.mapViews.schema.primKey.name).toBe("key");
    expect(db.meta.schema.primKey.auto).toBe(false);
  });

  it("upgrades a version 3 database keeping its rows", async () => {
    const name = "PlumvaleDB-v3-fixture";
    const old = new Dexie(name);
    old.version(3).stores({ ...SCHEMA_STEPS[0][1], relations: "++id" });
    await old.table("characters").add({ name: "阿岚", countryId: 2 });
    await old.table("tags").bulkAdd([{ name: "红" }, { name: "蓝" }]);
    await old.table("relations").add({ from: 1 });
    old.close();

    const upgraded = new PlumvaleDB(name);
    await upgraded.open();
    expect(upgraded.backendDB().version).toBe(100);
    expect(await upgraded.characters.toArray()).toEqual([{ id: 1, name: "阿岚", countryId: 2 }]);
    expect(await upgraded.tags.count()).toBe(2);
    const stores = [...upgraded.backendDB().objectStoreNames];
    for (const added of ["periods", "meta", "cities", "mapViews", "chapters"]) expect(stores).toContain(added);
    expect(stores).not.toContain("relations");
    expect([...upgraded.backendDB().transaction("characters").objectStore("characters").indexNames]).toContain("isMajor");
    upgraded.close();
    await Dexie.delete(name);
  });

  it("reads a missing project row as an empty one", async () => {
    expect(await readProjectMeta()).toEqual({ id: 1, worldName: "", tagline: "", coverUrl: "", updatedAt: 0 });
  });
});

describe("table mutation hook", () => {
  const seen: TableMutation[] = [];
  let detach = () => {};
  beforeEach(() => {
    seen.length = 0;
    detach = db.onTableMutation("test", (m) => seen.push(m));
  });
  afterEach(() => detach());

  it("reports committed writes with the actor current when they were made", async () => {
    const id = await runAsActorAsync("agent:assistant", () => db.characters.add({ name: "甲" } as never));
    await runAsActorAsync("plugin:x", () => db.characters.update(id, { name: "乙" }));
    await db.characters.delete(id);
    expect(seen.map((m) => [m.table, m.type, m.keys, m.actor])).toEqual([
      ["characters", "add", [id], "agent:assistant"],
      ["characters", "put", [id], "plugin:x"],
      ["characters", "delete", [id], "human"],
    ]);
    expect(seen[1].values).toEqual([{ id, name: "乙" }]);
  });

  it("reports nothing from an aborted transaction", async () => {
    await expect(
      db.transaction("rw", db.tags, async () => {
        await db.tags.add({ name: "x", category: "", color: "" });
        throw new Error("stop");
      }),
    ).rejects.toThrow("stop");
    expect(seen).toEqual([]);
    expect(await db.tags.count()).toBe(0);
  });
});
