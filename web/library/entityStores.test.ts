import { beforeEach, describe, expect, it, vi } from "vitest";
import { assignCharacterCountry, createCharacter, deleteCharacter, getCharacters, reorderCharacters, resolveCharacterCountryId, updateCharacter } from "./characterStore";
import { createCity, listCities, updateCity } from "./cityStore";
import { createCountry, deleteCountry, reorderCountries, updateCountry } from "./countryStore";
import { db } from "./db";
import { createEntry, getEntries, renameCategoryEntries, reorderEntries, saveEntryContent, updateEntry } from "./entryStore";
import { buildEntryTree } from "./entryTree";
import { createEvent, updateEvent } from "./eventStore";
import { listActive } from "./genericStore";
import { rememberCurrentProjectId } from "./projectBindings";
import type { WorldEntry } from "./records";
import { getStore } from "./tableStore";
import { setTaxonomySources } from "./taxonomySources";
import { resetLibrary } from "./testDb";

beforeEach(resetLibrary);

const logOf = async () => (await db.operationLog.toArray()).map((e) => [e.targetType, e.targetId, e.field, e.oldValue, e.newValue]);

describe("table store", () => {
  it("keeps the dirty-field list of updates", async () => {
    const store = getStore().characters;
    expect(getStore()).toBe(getStore());
    const id = await store.insert({ name: "甲" } as never);
    await store.update(id, { name: "乙", order: 3, _syncStatus: "pending" });
    await store.update(id, { race: "人", name: "丙", updatedAt: 5 });
    expect((await store.get(id))?._dirtyFields).toEqual(["name", "race", "updatedAt"]);
    await store.update(id, { height: "1", _dirtyFields: [] });
    expect((await store.get(id))?._dirtyFields).toEqual([]);
    await store.update(id, { race: undefined });
    expect(await store.get(id)).not.toHaveProperty("race");
    await store.update(999, { name: "x" });
    expect(await store.bulkGet([id, 999])).toEqual([expect.objectContaining({ id }), undefined]);
  });

  it("lists active rows by a field, ties in key order", async () => {
    const store = getStore().events;
    await store.bulkInsert([{ time: "2" }, { time: "1" }, {}, { time: "1", deleted: true }, { time: "1" }] as never[]);
    expect((await listActive(store, "time")).map((e) => e.id)).toEqual([3, 2, 5, 1]);
  });
});

describe("characters", () => {
  it("creates from the known fields with stamps, preset and log", async () => {
    setTaxonomySources({ bodyPreset: async (ref) => (ref === "character" ? { type: "doc", content: [{ type: "horizontalRule" }] } : null) });
    const id = await createCharacter({ name: "阿岚", race: "人", stray: 1 } as never);
    const row = await getStore().characters.get(id);
    expect(row).toMatchObject({ name: "阿岚", race: "人", relatedNotes: [], tags: [], isMajor: false, custom: {}, deleted: false, _syncStatus: "pending" });
    expect(row).not.toHaveProperty("stray");
    expect(row!.createdAt).toBe(row!.updatedAt);
    expect(row!._lastModified).toBe(row!.createdAt);
    expect(row!.document).toEqual({ type: "doc", content: [{ type: "horizontalRule" }] });
    expect(await logOf()).toEqual([["characters", id, "name", "", "阿岚"]]);
  });

  it("fails on an unknown id and writes nothing", async () => {
    await expect(updateCharacter(99, { name: "x" })).rejects.toThrow("Character not found: 99");
    await expect(assignCharacterCountry(99, 1)).rejects.toThrow("Character not found: 99");
    await expect(updateCountry(98, { name: "x" })).rejects.toThrow("Country not found: 98");
    await expect(updateEvent(97, { title: "x" })).rejects.toThrow("Event not found: 97");
    await expect(updateEntry(96, { title: "x" })).rejects.toThrow("WorldEntry not found: 96");
    expect(await db.operationLog.count()).toBe(0);
    expect(await db.characters.count()).toBe(0);
  });

  it("logs each given field of its kind; same values write but do not log", async () => {
    const id = await createCharacter({ name: "甲", aliases: ["a"] });
    await db.operationLog.clear();
    await updateCharacter(id, { name: "甲", aliases: ["a", "b"], custom: { k: "v" }, folder: "ignored", countryId: null });
    const row = await getStore().characters.get(id);
    expect(row).not.toHaveProperty("folder");
    expect(row?.aliases).toEqual(["a", "b"]);
    expect(await logOf()).toEqual([
      ["characters", id, "aliases", "a", "a,b"],
      ["characters", id, "custom", "{}", '{"k":"v"}'],
    ]);
  });

  it("soft-deletes twice with two log entries and purges relations", async () => {
    const a = await createCharacter({ name: "甲" });
    const b = await createCharacter({ name: "乙", relatedCharacters: [{ characterId: a, name: "甲", relation: "友" }, { characterId: 9, name: "丙", relation: "敌" }] });
    const e = await createEvent({ title: "会", characters: [a, b] });
    const before = await getStore().characters.get(b);
    await db.operationLog.clear();
    await deleteCharacter(a);
    await deleteCharacter(a);
    expect((await getStore().characters.get(a))?.deleted).toBe(true);
    const after = await getStore().characters.get(b);
    expect(after?.relatedCharacters.map((r) => r.characterId)).toEqual([9]);
    expect(after?.updatedAt).toBe(before?.updatedAt);
    expect((await getStore().events.get(e))?.characters).toEqual([b]);
    expect((await logOf()).map((l) => l[2])).toEqual(["deleted", "relatedCharacters", "characters", "deleted"]);
  });

  it("resolves a country from the legacy nationality", () => {
    const countries = [{ id: 4, name: "北境" }] as never[];
    expect(resolveCharacterCountryId({ countryId: null, nationalityLegacy: " 北境 " }, countries)).toBe(4);
    expect(resolveCharacterCountryId({ countryId: 2, nationalityLegacy: "北境" }, countries)).toBe(2);
    expect(resolveCharacterCountryId({ countryId: null, nationalityLegacy: " " }, countries)).toBeNull();
  });
});

describe("countries and cities", () => {
  it("cascades a country delete over deleted rows too, keeping updatedAt", async () => {
    const c = await createCountry({ name: "北境", description: "冷" });
    const alive = await createCharacter({ name: "甲", countryId: c, nationalityLegacy: "北境" });
    const gone = await createCharacter({ name: "乙", countryId: c });
    await getStore().characters.update(gone, { deleted: true });
    const e = await createEvent({ title: "战", countries: [c, 7] });
    const city = await createCity("雪城", c);
    const stamps = await getStore().characters.bulkGet([alive, gone]);
    await deleteCountry(c);
    const [a, g] = await getStore().characters.bulkGet([alive, gone]);
    expect([a?.countryId, a?.nationalityLegacy, g?.countryId]).toEqual([null, "", null]);
    expect([a?.updatedAt, g?.updatedAt]).toEqual(stamps.map((r) => r?.updatedAt));
    expect(a?._dirtyFields).toEqual(expect.arrayContaining(["countryId", "nationalityLegacy"]));
    expect((await getStore().events.get(e))?.countries).toEqual([7]);
    expect((await getStore().cities.get(city))?.countryId).toBe(c);
  });

  it("applies wanted members without taking characters from other countries", async () => {
    const north = await createCountry({ name: "北" });
    const south = await createCountry({ name: "南" });
    const stay = await createCharacter({ name: "留", countryId: north });
    const leave = await createCharacter({ name: "走", countryId: north, nationalityLegacy: "北" });
    const other = await createCharacter({ name: "他", countryId: south });
    const free = await createCharacter({ name: "闲" });
    const e = await createEvent({ title: "会" });
    await updateCountry(north, { characters: [stay, other, free], events: [e] });
    const rows = await getStore().characters.bulkGet([stay, leave, other, free]);
    expect(rows.map((r) => [r?.countryId, r?.nationalityLegacy])).toEqual([[north, undefined], [null, ""], [south, undefined], [north, undefined]]);
    expect((await getStore().events.get(e))?.countries).toEqual([north]);
    await updateCountry(north, { events: [] });
    expect((await getStore().events.get(e))?.countries).toEqual([]);
  });

  it("numbers cities across countries and groups them", async () => {
    await expect(createCity("  ")).rejects.toThrow("城市名不能为空");
    const first = await createCity(" 港 ", 2);
    const second = await createCity("乙");
    const third = await createCity("甲", 1);
    expect((await getStore().cities.bulkGet([first, second, third])).map((c) => [c?.name, c?.order])).toEqual([["港", 1], ["乙", 2], ["甲", 3]]);
    await updateCity(third, { order: 0, summary: "新" });
    await updateCity(404, { name: "x" });
    expect((await listCities()).map((g) => [g.countryId, g.cities.map((c) => c.name)])).toEqual([[1, ["甲"]], [2, ["港"]], [null, ["乙"]]]);
    expect((await logOf()).slice(-2).map((l) => l[2])).toEqual(["order", "summary"]);
  });

  it("reorders countries by position", async () => {
    const a = await createCountry({ name: "A" });
    const b = await createCountry({ name: "B" });
    await reorderCountries([b, a]);
    const [ra, rb] = await getStore().countries.bulkGet([a, b]);
    expect([ra?.order, rb?.order]).toEqual([1, 0]);
    expect(rb?.updatedAt).toBe(rb?.createdAt);
  });
});

describe("manual order through the stores", () => {
  it("saves only synced rows and orders lists by it", async () => {
    rememberCurrentProjectId(1);
    const a = await createCharacter({ name: "甲" });
    const b = await createCharacter({ name: "乙" });
    await reorderCharacters([b, a]);
    expect(localStorage.getItem("pv.order.1")).toBeNull();
    await getStore().characters.update(a, { _remoteId: 30 });
    await getStore().characters.update(b, { _remoteId: 40 });
    await reorderCharacters([b, a]);
    expect(JSON.parse(localStorage.getItem("pv.order.1")!)).toEqual({ v: 1, kinds: { characters: { root: [40, 30] } } });
    expect((await getCharacters()).sort((x, y) => x.order! - y.order!).map((c) => c.name)).toEqual(["乙", "甲"]);
  });

  it("moves entries and saves their groups", async () => {
    rememberCurrentProjectId(2);
    const parent = await createEntry({ title: "父" });
    const child = await createEntry({ title: "子" });
    await getStore().worldEntries.update(child, { _remoteId: 70 });
    await reorderEntries([{ id: child, parentId: parent, order: 0 }, { id: 404, parentId: null, order: 1 }]);
    expect((await getStore().worldEntries.get(child))?.parentId).toBe(parent);
    expect(JSON.parse(localStorage.getItem("pv.order.2")!).kinds.entries).toEqual({ [`local:${parent}`]: [70] });
  });
});

describe("world entries", () => {
  it("lists lore without novels, maps and enabled custom categories", async () => {
    let enabled = true;
    setTaxonomySources({ categories: async () => [{ name: "宠物", enabled }] });
    await createEntry({ title: "b" });
    await createEntry({ title: "a", category: "宠物" });
    await createEntry({ title: "c", category: "小说" });
    await createEntry({ title: "d", category: "地图" });
    expect((await getEntries()).map((e) => e.title)).toEqual(["b"]);
    enabled = false;
    expect((await getEntries()).map((e) => e.title)).toEqual(["a", "b"]);
  });

  it("gets the template preset only when asked and blank", async () => {
    const preset = vi.fn(async (ref: string) => ({ type: "doc" as const, content: [{ type: "paragraph", content: [{ type: "text", text: ref }] }] }));
    setTaxonomySources({ bodyPreset: preset });
    const a = await createEntry({ title: "a", template: " pet " });
    const b = await createEntry({ title: "b" }, { preset: false });
    const c = await createEntry({ title: "c", content: "已有" });
    const rows = await getStore().worldEntries.bulkGet([a, b, c]);
    expect(rows.map((r) => r?.document?.content[0].content?.[0].text)).toEqual(["pet", undefined, undefined]);
    expect(rows[0]).toMatchObject({ references: [], relations: [], tags: [], category: "", summary: "" });
  });

  it("saves bodies and renames categories without log entries", async () => {
    const id = await createEntry({ title: "x", content: "旧", category: "武器" });
    await createEntry({ title: "y", category: "武器" });
    await db.operationLog.clear();
    await saveEntryContent(id, "新", { type: "doc", content: [] });
    await renameCategoryEntries("武器", "兵器");
    await renameCategoryEntries("兵器", " ");
    const row = await getStore().worldEntries.get(id);
    expect(row).toMatchObject({ title: "新", content: "", category: "兵器", document: { type: "doc", content: [] } });
    expect(await db.operationLog.count()).toBe(0);
    await expect(saveEntryContent(404, "t", { type: "doc", content: [] })).resolves.toBeUndefined();
  });

  it("builds entry trees with orphans as roots", () => {
    const e = (id: number, parentId: number | null, order?: number) => ({ id, parentId, order, title: String(id) }) as WorldEntry;
    const tree = buildEntryTree([e(3, 1, 1), e(1, null), e(2, 1, 1), e(4, 99), e(5, 1, 0)]);
    expect(tree.map((n) => [n.entry.id, n.children.map((c) => c.entry.id)])).toEqual([[1, [5, 2, 3]], [4, []]]);
  });
});
