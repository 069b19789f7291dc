import { beforeEach, describe, expect, it } from "vitest";
import { createCharacter, deleteCharacter } from "./characterStore";
import { db } from "./db";
import { createEvent } from "./eventStore";
import { createTag, deleteTag, getAllTags, getTagUsage, mergeTag, normalizeTagColor, pickTagColor, TAG_PRESET_COLORS, updateTag } from "./tags";
import { getStore } from "./tableStore";
import { resetLibrary } from "./testDb";

beforeEach(resetLibrary);

describe("tags", () => {
  it.each([
    ["", "#FF6B6B"],
    ["a", TAG_PRESET_COLORS[97 % 10]],
    ["主角", pickTagColor("主角")],
  ])("pickTagColor(%j) is stable", (name, color) => {
    expect(pickTagColor(name)).toBe(color);
    expect(TAG_PRESET_COLORS).toContain(pickTagColor(name));
  });

  it("wraps the hash to signed 32 bits", () => {
    // This name hashes to -2^31, whose absolute value stays even in JS.
    expect(pickTagColor("polygenelubricants")).toBe("#BB8FCE");
    expect(normalizeTagColor("#123456", "")).toBe("#FF6B6B");
    expect(normalizeTagColor("#4ECDC4", "x")).toBe("#4ECDC4");
  });

  it("creates trimmed tags without stamps and updates given fields", async () => {
    const a = await createTag({ name: "  红 ", category: " 色 ", color: "#FF6B6B" });
    const b = await createTag({ name: "红", color: "x" });
    await updateTag(b, { category: " 新 " });
    expect(await getStore().tags.bulkGet([a, b])).toEqual([
      { id: a, name: "红", category: "色", color: "#FF6B6B" },
      { id: b, name: "红", category: "新", color: "x", _dirtyFields: ["category"] },
    ]);
  });

  it("merges lists in place, deleted rows too, and hides the source", async () => {
    const [three, five] = [await createTag({ name: "三", color: "" }), await createTag({ name: "五", color: "" })];
    const c1 = await createCharacter({ name: "甲", tags: [five, three, 7] });
    const c2 = await createCharacter({ name: "乙", tags: [three, 7] });
    await deleteCharacter(c2);
    const e = await createEvent({ title: "会", tags: [7] });
    const before = await getStore().characters.get(c2);
    await mergeTag(three, five);
    const [r1, r2] = await getStore().characters.bulkGet([c1, c2]);
    expect([r1?.tags, r2?.tags]).toEqual([[five, 7], [five, 7]]);
    expect([r2?.updatedAt, r2?._lastModified]).toEqual([before?.updatedAt, before?._lastModified]);
    expect((await getStore().events.get(e))?._dirtyFields).toBeUndefined();
    expect((await getAllTags()).map((t) => t.id)).toEqual([five]);
    expect(await getTagUsage()).toEqual(new Map([[five, 1], [7, 2]]));
  });

  it("deletes a tag from every list", async () => {
    const t = await createTag({ name: "x", color: "" });
    const c = await createCharacter({ name: "甲", tags: [t, 2] });
    await deleteTag(t);
    expect((await getStore().characters.get(c))?.tags).toEqual([2]);
    expect((await db.tags.get(t))?.deleted).toBe(true);
  });
});
