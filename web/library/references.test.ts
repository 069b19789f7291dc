import { beforeEach, describe, expect, it } from "vitest";
import type { BodyDocument, BodyNode } from "./bodyDocument";
import { createCharacter, updateCharacter } from "./characterStore";
import { db } from "./db";
import { createEntry, renameEntry, updateEntry } from "./entryStore";
import { collectRefs, hasRef, retitleOneRef, retitleRefs, syncReferenceLabels, updateReferencesAfterRename } from "./references";
import { getStore } from "./tableStore";
import { resetLibrary } from "./testDb";

beforeEach(resetLibrary);

const wiki = (id: number | string, label: string): BodyNode => ({ type: "wikiLink", attrs: { id: String(id), label } });
const mention = (id: number, label: string, entityType = "character"): BodyNode => ({ type: "mention", attrs: { id: String(id), label, entityType } });
const doc = (...inline: BodyNode[]): BodyDocument => ({ type: "doc", content: [{ type: "paragraph", content: inline }, { type: "paragraph" }] });

describe("reference queries", () => {
  it("collects, tests and retitles references sharing unchanged subtrees", () => {
    const d = doc(wiki(3, "旧"), mention(5, "甲"), wiki("", "空"), mention(5, "甲"));
    expect(collectRefs(d)).toEqual([{ id: "3", entityType: "world" }, { id: "5", entityType: "character" }, { id: "5", entityType: "character" }]);
    expect(hasRef(d, "world", 3)).toBe(true);
    expect(hasRef([d], "world", 3)).toBe(false);
    expect(retitleOneRef(d, "country", 5, "x")).toBeNull();
    expect(retitleOneRef("text", "world", 3, "x")).toBeNull();
    const next = retitleOneRef(d, "world", 3, "新")!;
    expect(next.content[0].content?.[0].attrs?.label).toBe("新");
    expect(next.content[1]).toBe(d.content[1]);
    expect(retitleRefs(d, new Map([["world:3", ""]]))).toBe(d);
  });

  it("refreshes labels from current names, deleted targets included", async () => {
    const gone = await createCharacter({ name: "旧名" });
    await getStore().characters.update(gone, { name: "现名", deleted: true });
    const d = doc(mention(gone, "更旧"), mention(404, "没了"), wiki("x", "坏"));
    const synced = await syncReferenceLabels(d);
    expect(synced.content[0].content?.map((n) => n.attrs?.label)).toEqual(["现名", "没了", "坏"]);
    const untouched = doc(mention(404, "没了"));
    expect(await syncReferenceLabels(untouched)).toBe(untouched);
    expect(await syncReferenceLabels("plain")).toBe("plain");
  });
});

describe("rename propagation", () => {
  it("rewrites relation names, wiki labels and legacy JSON without new stamps", async () => {
    const target = await createEntry({ title: "王都" });
    const holder = await createCharacter({ name: "甲" });
    await getStore().characters.update(holder, {
      relatedNotes: [{ targetId: target, name: "王都", relation: "住" }, { targetId: 99, name: "别处", relation: "去" }],
      relatedCharacters: [{ characterId: 5, name: "旧友", relation: "友" }],
      document: doc(wiki(target, "王都")),
      _syncStatus: "synced",
      _dirtyFields: [],
    });
    const legacy = await createEntry({ title: "史", content: JSON.stringify(doc(wiki(target, "王都"))) });
    const other = await createEntry({ title: "邻", relations: [{ targetId: target, name: "王都", relation: "邻" }] });
    const before = await getStore().characters.get(holder);

    await updateReferencesAfterRename("world", target, "新都");

    const after = await getStore().characters.get(holder);
    expect(after?.relatedNotes.map((r) => r.name)).toEqual(["新都", "别处"]);
    expect(after?.relatedCharacters[0].name).toBe("旧友");
    expect(after?.document?.content[0].content?.[0].attrs?.label).toBe("新都");
    expect([after?._syncStatus, after?.updatedAt]).toEqual(["synced", before?.updatedAt]);
    expect(after?._dirtyFields).toEqual(["document", "relatedNotes"]);
    const legacyRow = await getStore().worldEntries.get(legacy);
    expect(JSON.parse(legacyRow!.content).content[0].content[0].attrs.label).toBe("新都");
    expect(legacyRow!.content).not.toContain("\n");
    expect((await getStore().worldEntries.get(other))?.relations[0].name).toBe("新都");
    expect((await db.operationLog.toArray()).filter((e) => e.field === "relatedNotes")).toEqual([]);
  });

  it("leaves every label at the title written last after quick renames", async () => {
    const target = await createEntry({ title: "一" });
    const holders = await Promise.all(Array.from({ length: 20 }, (_, i) => createEntry({ title: "h" + i })));
    await Promise.all(holders.map((id) => getStore().worldEntries.update(id, { document: doc(wiki(target, "一")) })));
    await Promise.all([renameEntry(target, "二"), updateEntry(target, { title: "三" }), renameEntry(target, "四")]);
    await syncReferenceLabels(doc());
    const labels = (await getStore().worldEntries.bulkGet(holders)).map((r) => r?.document?.content[0].content?.[0].attrs?.label);
    const final = (await getStore().worldEntries.get(target))?.title;
    expect(["三", "四"]).toContain(final);
    expect(new Set(labels)).toEqual(new Set([final]));
  });

  it("refreshes a saved body and carries the saved row's own rename", async () => {
    const a = await createCharacter({ name: "甲" });
    const b = await createCharacter({ name: "乙" });
    await updateCharacter(b, { document: doc(mention(a, "旧")) });
    expect((await getStore().characters.get(b))?.document?.content[0].content?.[0].attrs?.label).toBe("甲");
    await updateCharacter(a, { name: "甲二" });
    await syncReferenceLabels(doc());
    expect((await getStore().characters.get(b))?.document?.content[0].content?.[0].attrs?.label).toBe("甲二");
    expect((await db.operationLog.toArray()).some((e) => e.field === "document")).toBe(false);
  });
});
