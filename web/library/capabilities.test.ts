import { beforeEach, describe, expect, it } from "vitest";
import { buildCodexSlice, CapabilityError, createCapabilities } from "./capabilities";
import { createLocalCapabilityStore } from "./capabilityStore";
import { db } from "./db";
import { resetLibrary } from "./testDb";

const caller = { actor: "agent:assistant", permissions: 0 };
const caps = () => createCapabilities(createLocalCapabilityStore());

async function seed() {
  await db.tags.bulkAdd([{ id: 1, name: "主角", category: "", color: "" }, { id: 2, name: "旧", category: "", color: "", deleted: true }]);
  await db.countries.bulkAdd([
    { id: 1, name: "北境", parentId: 9, system: " 王制 ", updatedAt: 1, deleted: false } as never,
  ]);
  await db.characters.bulkAdd([
    { id: 1, name: " 阿岚 ", aliases: ["小岚", ""], race: "人", countryId: 1, isMajor: true, tags: [1, 2, 3], updatedAt: 30,
      relatedCharacters: [{ characterId: 2, name: "白", relation: "友" }], custom: { 血型: "A", 空: " " },
      avatarUrl: "a.png", document: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text: "正文 秘密词" }] }] }, deleted: false } as never,
    { id: 2, name: "白", updatedAt: 20, tags: [], deleted: false } as never,
    { id: 3, name: "亡者", updatedAt: 50, deleted: true } as never,
  ]);
  await db.events.bulkAdd([
    { id: 1, title: "后战", time: "1203-10", characters: [1], updatedAt: 10, relations: [{ targetId: 2, relation: "因" }], deleted: false } as never,
    { id: 2, title: "前战", time: "1203-9", endTime: "1203-11", location: "河", characters: [1], countries: [1], updatedAt: 5, deleted: false } as never,
  ]);
  await db.worldEntries.bulkAdd([
    { id: 1, title: "龙", category: " 宠物 ", parentId: 5, summary: "大", relations: [{ targetId: 2, relation: "" }], references: [{ targetType: "character", targetId: 1 }], updatedAt: 40, tags: [1], deleted: false } as never,
    { id: 2, title: "", category: "", updatedAt: 1, deleted: false } as never,
  ]);
}

beforeEach(async () => {
  await resetLibrary();
  await seed();
});

describe("capability layer", () => {
  it.each([
    [{ actor: "human", permissions: -1 }, "forbidden"],
    [{ actor: "bot", permissions: 0 }, "invalid-caller"],
    [{ actor: "plugin:x" }, "invalid-caller"],
    [{ actor: "agent:a", permissions: Number.NaN }, "invalid-caller"],
    [null, "invalid-caller"],
  ])("refuses caller %j with %s", async (who, code) => {
    const c = caps();
    for (const call of [
      () => c.listEntities(who as never, "character"),
      () => c.getEntity(who as never, "character", 1),
      () => c.search(who as never, "阿"),
      () => c.graphSlice(who as never, "character", 1),
    ]) {
      const error = await call().catch((e: unknown) => e);
      expect(error).toBeInstanceOf(CapabilityError);
      expect(error).toMatchObject({ name: "CapabilityError", code });
    }
  });

  it("lists by newest with clamped limits and filters", async () => {
    const c = caps();
    expect((await c.listEntities(caller, "character", 0)).map((s) => s.id)).toEqual([1]);
    expect((await c.listEntities(caller, "character", 500)).map((s) => s.id)).toEqual([1, 2]);
    expect(await c.listEntities(caller, "country", 50, { isMajor: true })).toEqual([]);
    expect((await c.listEntities(caller, "world", 50, { category: "宠物" })).map((s) => s.title)).toEqual(["龙"]);
    expect(await c.listEntities(caller, "character", 50, { category: "宠物" })).toEqual([]);
    expect((await c.listEntities(caller, "character", 50, { tag: "主角" }))[0]).toEqual({
      kind: "character", id: 1, title: "阿岚", aliases: ["小岚"], tags: ["主角", "旧"], updatedAt: 30,
    });
    expect((await c.listEntities(caller, "world")).map((s) => s.title)).toEqual(["龙", "未命名"]);
  });

  it("searches titles, aliases, tags and bodies", async () => {
    const c = caps();
    expect((await c.search(caller, " 小岚 ")).map((s) => [s.kind, s.id, s.matchedIn])).toEqual([["character", 1, "alias"]]);
    expect((await c.search(caller, "主角")).map((s) => [s.kind, s.id, s.matchedIn])).toEqual([["world", 1, "tag"], ["character", 1, "tag"]]);
    expect((await c.search(caller, "秘密词")).map((s) => s.matchedIn)).toEqual(["body"]);
    expect(await c.search(caller, "秘密词", 20, { body: false })).toEqual([]);
    expect(await c.search(caller, "亡者")).toEqual([]);
    expect(await c.search(caller, "  ")).toEqual([]);
  });

  it("reads snapshots and refuses deleted rows", async () => {
    const c = caps();
    await expect(c.getEntity(caller, "character", 3)).rejects.toMatchObject({ code: "not-found", message: "找不到角色 #3" });
    const snap = await c.getEntity(caller, "character", 1);
    expect(snap).toMatchObject({
      title: "阿岚",
      fields: [{ key: "种族", value: "人" }, { key: "国家", value: "北境" }],
      relations: [{ relation: "友", targetKind: "character", targetId: 2, name: "白" }],
      events: [{ id: 2, title: "前战" }, { id: 1, title: "后战" }],
      tags: ["主角", "旧"],
      body: "正文 秘密词",
      media: { avatar: "a.png" },
    });
    expect(await c.getEntity(caller, "world", 1)).toMatchObject({
      fields: [{ key: "简介", value: "大" }],
      relations: [{ relation: "关系", targetKind: "world", targetId: 2, name: "未命名" }, { relation: "引用", targetKind: "character", targetId: 1, name: "阿岚" }],
      parent: { id: 5, title: "（已删除）" },
    });
    expect((await c.getEntity(caller, "country", 1)).relations).toEqual([{ relation: "人物", targetKind: "character", targetId: 1, name: "阿岚" }]);
  });

  it("walks the graph at most two hops, each entity once", async () => {
    const c = caps();
    await expect(c.graphSlice(caller, "event", 9)).rejects.toMatchObject({ message: "找不到事件 #9" });
    const one = await c.graphSlice(caller, "character", 1);
    expect(one.map((s) => `${s.kind}:${s.id}`)).toEqual(["character:1", "event:2", "event:1", "character:2"]);
    const deep = await c.graphSlice(caller, "world", 1, 5);
    expect(deep.map((s) => `${s.kind}:${s.id}`)).toEqual(["world:1", "world:2", "character:1", "event:2", "event:1", "character:2"]);
  });

  it("writes the text card and truncates long bodies", async () => {
    const snap = await caps().getEntity(caller, "character", 1);
    expect(buildCodexSlice(snap)).toBe(
      "# 阿岚（角色）\n别名：小岚\n字段：种族 人 · 国家 北境\n自建字段：血型=A\n关系：白（友）\n" +
        "事件（按时间）：1203-9 前战 → 1203-10 后战\n标签：主角、旧\n图片：avatar=a.png\n\n正文：\n\n正文 秘密词",
    );
    expect(buildCodexSlice(snap, { omitBody: true })).not.toContain("正文：");
    const long = buildCodexSlice({ ...snap, body: "字".repeat(5000) }, { bodyLimit: 4000 });
    expect(long.endsWith("字".repeat(4000) + "\n\n（正文已截断：共 5000 字；要看全文用 include_body: true。）")).toBe(true);
  });
});
