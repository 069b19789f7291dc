// Fixed category names and the navigation item strings built from ids.

export const NOVEL_CATEGORY = "小说";
export const MAP_CATEGORY = "地图";
export const UNCLAIMED_LABEL = "无主地";
export const CATEGORIES_REL_PATH = ".plumvale/categories.json";
export const TOOL_PREFIX = "工具:";
const CATEGORY_PREFIX = "分类:";

export const RESERVED_CATEGORY_NAMES: readonly string[] = ["小说", "地图", "角色", "事件", "国家", "词条", "世界观"];

interface Categorised {
  category?: string | null;
}

export function isNovelEntry(row: Categorised): boolean {
  return (row.category ?? "") === NOVEL_CATEGORY;
}

export function isMapEntry(row: Categorised): boolean {
  return (row.category ?? "") === MAP_CATEGORY;
}

export function isCodexEntry(row: Categorised): boolean {
  return !isNovelEntry(row) && !isMapEntry(row);
}

export function isReservedCategoryName(name: string): boolean {
  return RESERVED_CATEGORY_NAMES.includes(name.trim());
}

export function reservedCategoryReason(name: string): string {
  const trimmed = name.trim();
  if (!RESERVED_CATEGORY_NAMES.includes(trimmed)) return "";
  return `「${trimmed}」是内置目录的名字，不能用作自定义分类（那批笔记已经由内置页面管了）。换个名字，比如「${trimmed}草稿」。`;
}

export function toolItem(id: string): string {
  return TOOL_PREFIX + id;
}

export function isToolItem(item: string | null | undefined): boolean {
  return (item ?? "").startsWith(TOOL_PREFIX);
}

export function toolIdFromItem(item: string): string {
  return item.startsWith(TOOL_PREFIX) ? item.slice(TOOL_PREFIX.length) : "";
}

export function categoryItemName(id: string): string {
  return CATEGORY_PREFIX + id;
}

export function isCategoryItem(item: string | null | undefined): boolean {
  return (item ?? "").startsWith(CATEGORY_PREFIX);
}

export function categoryIdFromItem(item: string): string {
  return item.slice(3);
}

export function newCategoryId(): string {
  return "cat-" + Date.now().toString(36) + Math.random().toString(36).slice(2, 5);
}
