import { describe, expect, it } from "vitest";
import {
  categoryIdFromItem, categoryItemName, isCategoryItem, isCodexEntry, isMapEntry, isNovelEntry, isReservedCategoryName,
  isToolItem, newCategoryId, reservedCategoryReason, toolIdFromItem, toolItem,
} from "./categoryNames";
import { newCharacterData, newWorldEntryData } from "./newRows";
import { arrowEnds, normalizeRelationArrow, normalizeRelationColor, relationColorValue } from "./relationStyle";

describe("record helpers", () => {
  it("normalises relation colours and arrows", () => {
    expect(normalizeRelationColor("靛蓝")).toBe("靛蓝");
    expect(normalizeRelationColor("blue")).toBeUndefined();
    expect(normalizeRelationArrow("sideways")).toBe("both");
    expect(normalizeRelationArrow("none", "forward")).toBe("none");
    expect(relationColorValue("石墨")).toBe("var(--pv-accent-12)");
    expect(relationColorValue("blue")).toBe("var(--pv-line-hover)");
    expect(arrowEnds("reverse")).toEqual({ start: true, end: false });
  });

  it("tells reserved category names by their trimmed form", () => {
    expect(isReservedCategoryName(" 角色 ")).toBe(true);
    expect(reservedCategoryReason(" 小说 ")).toBe("「小说」是内置目录的名字，不能用作自定义分类（那批笔记已经由内置页面管了）。换个名字，比如「小说草稿」。");
    expect(reservedCategoryReason("小说集")).toBe("");
  });

  it("builds and reads navigation items", () => {
    expect(categoryIdFromItem(categoryItemName("cat-abc"))).toBe("cat-abc");
    expect(isCategoryItem("分类:x")).toBe(true);
    expect(toolIdFromItem(toolItem("dice"))).toBe("dice");
    expect(toolIdFromItem("dice")).toBe("");
    expect(isToolItem(undefined)).toBe(false);
    expect(newCategoryId()).toMatch(/^cat-[0-9a-z]+$/);
  });

  it("classifies entries by category, absent as codex", () => {
    expect([isNovelEntry({}), isMapEntry({}), isCodexEntry({})]).toEqual([false, false, true]);
    expect([isNovelEntry({ category: "小说" }), isCodexEntry({ category: "地图" })]).toEqual([true, false]);
  });

  it("gives fresh defaults on every call", () => {
    const a = newCharacterData();
    a.tags.push(1);
    expect(newCharacterData().tags).toEqual([]);
    expect(newWorldEntryData()).toEqual({ title: "新词条", content: "", parentId: null, order: 0, isConcept: false, tags: [] });
  });
});
