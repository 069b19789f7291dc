// Named relation colours (bound to theme variables) and arrow values.

export const RELATION_COLORS = [
  { name: "赤陶", variable: "--pv-accent-1" },
  { name: "琥珀", variable: "--pv-accent-2" },
  { name: "苔绿", variable: "--pv-accent-3" },
  { name: "松绿", variable: "--pv-accent-4" },
  { name: "靛蓝", variable: "--pv-accent-5" },
  { name: "紫罗兰", variable: "--pv-accent-6" },
  { name: "玫瑰", variable: "--pv-accent-7" },
  { name: "赭石", variable: "--pv-accent-8" },
  { name: "青灰", variable: "--pv-accent-9" },
  { name: "雾紫", variable: "--pv-accent-10" },
  { name: "麦金", variable: "--pv-accent-11" },
  { name: "石墨", variable: "--pv-accent-12" },
] as const;

export type RelationArrow = "none" | "forward" | "reverse" | "both";

export const RELATION_ARROWS: ReadonlyArray<{ value: RelationArrow; label: string; glyph: string }> = [
  { value: "none", label: "无箭头", glyph: "—" },
  { value: "forward", label: "正向", glyph: "→" },
  { value: "reverse", label: "反向", glyph: "←" },
  { value: "both", label: "双向", glyph: "↔" },
];

export function normalizeRelationColor(value: unknown): string | undefined {
  return typeof value === "string" && RELATION_COLORS.some((c) => c.name === value) ? value : undefined;
}

export function normalizeRelationArrow(value: unknown, fallback: RelationArrow = "both"): RelationArrow {
  return RELATION_ARROWS.some((a) => a.value === value) ? (value as RelationArrow) : fallback;
}

export function relationColorValue(name: unknown): string {
  const color = RELATION_COLORS.find((c) => c.name === name);
  return color ? `var(${color.variable})` : "var(--pv-line-hover)";
}

export function arrowEnds(arrow: unknown): { start: boolean; end: boolean } {
  return { start: arrow === "reverse" || arrow === "both", end: arrow === "forward" || arrow === "both" };
}
