// The read-only door through which the assistant and plugins see the library.
import { entityBodyText } from "./bodyText";
import { CAPABILITY_KINDS, type CapabilityKind, type CapabilityStore, type LibraryRow } from "./capabilityStore";

export const READ_PERMISSION = 0;

export const KIND_LABELS: Record<CapabilityKind, string> = { character: "角色", event: "事件", country: "国家", world: "词条" };

export interface CapabilityCaller {
  actor: string;
  permissions: number;
}

export type CapabilityErrorCode = "invalid-caller" | "forbidden" | "not-found";

export class CapabilityError extends Error {
  override readonly name = "CapabilityError";
  constructor(readonly code: CapabilityErrorCode, message: string) {
    super(message);
  }
}

export interface EntitySummary {
  kind: CapabilityKind;
  id: number;
  title: string;
  aliases: string[];
  tags: string[];
  updatedAt: number;
  matchedIn?: "title" | "alias" | "tag" | "body";
}

export interface EntitySnapshot {
  kind: CapabilityKind;
  id: number;
  title: string;
  aliases: string[];
  fields: { key: string; value: string }[];
  custom: Record<string, string>;
  relations: { relation: string; targetKind: string; targetId: number; name: string }[];
  events: { id: number; title: string; time: string; endTime: string }[];
  tags: string[];
  body: string;
  parent?: { id: number; title: string };
  media?: Record<string, string>;
}

export interface ListFilter {
  category?: string;
  tag?: string;
  isMajor?: boolean;
}

function checkCaller(caller: unknown): void {
  const c = caller as Partial<CapabilityCaller> | null | undefined;
  const actorOk = typeof c?.actor === "string" && (c.actor === "human" || c.actor.startsWith("agent:") || c.actor.startsWith("plugin:"));
  if (!c || !actorOk || typeof c.permissions !== "number" || Number.isNaN(c.permissions)) {
    throw new CapabilityError("invalid-caller", "调用方必须带 actor 与 permissions");
  }
  if (c.permissions < 0) throw new CapabilityError("forbidden", "当前权限不足（需要只读权限）");
}

function toKind(kind: string): CapabilityKind {
  return (CAPABILITY_KINDS as readonly string[]).includes(kind) ? (kind as CapabilityKind) : "world";
}

function clampLimit(limit: unknown, fallback: number, max: number): number {
  const n = typeof limit === "number" && Number.isFinite(limit) ? Math.trunc(limit) : fallback;
  return Math.min(max, Math.max(1, n));
}

const str = (v: unknown) => (typeof v === "string" ? v : "");
const numericOrder = new Intl.Collator(undefined, { numeric: true });

interface Library {
  rows: Record<CapabilityKind, Map<number, LibraryRow>>;
  tagNames: Map<number, string>;
}

function titleOf(kind: CapabilityKind, row: LibraryRow): string {
  const title = str(kind === "event" || kind === "world" ? row.title : row.name).trim();
  return title || "未命名";
}

function tagNamesOf(lib: Library, row: LibraryRow): string[] {
  return (Array.isArray(row.tags) ? row.tags : []).map((id) => lib.tagNames.get(id as number)).filter((n): n is string => n !== undefined);
}

function summaryOf(lib: Library, kind: CapabilityKind, row: LibraryRow): EntitySummary {
  return {
    kind,
    id: row.id as number,
    title: titleOf(kind, row),
    aliases: (Array.isArray(row.aliases) ? row.aliases : []).filter((a): a is string => typeof a === "string" && a.trim() !== ""),
    tags: tagNamesOf(lib, row),
    updatedAt: typeof row.updatedAt === "number" ? row.updatedAt : 0,
  };
}

const byNewest = (a: EntitySummary, b: EntitySummary) => b.updatedAt - a.updatedAt;

function timeSpan(row: LibraryRow): string {
  return [str(row.time), str(row.endTime)].filter((t) => t !== "").join(" ~ ");
}

function snapshotOf(lib: Library, kind: CapabilityKind, row: LibraryRow): EntitySnapshot {
  const id = row.id as number;
  const fieldList: [string, string][] = [];
  if (kind === "character") {
    const country = typeof row.countryId === "number" ? lib.rows.country.get(row.countryId) : undefined;
    fieldList.push(
      ["种族", str(row.race)], ["元素", str(row.element)], ["职业", str(row.occupation)], ["阵营", str(row.faction)],
      ["国家", typeof row.countryId === "number" ? str(country?.name) : str(row.nationalityLegacy)],
      ["身高", str(row.height)], ["生日", str(row.birthday)],
    );
  } else if (kind === "event") fieldList.push(["时间", timeSpan(row)], ["地点", str(row.location)]);
  else if (kind === "country") fieldList.push(["体制", str(row.system)], ["地理", str(row.geography)], ["文化", str(row.culture)]);
  else fieldList.push(["简介", str(row.summary)], ["时间", timeSpan(row)], ["地点", str(row.location)]);

  const relations: EntitySnapshot["relations"] = [];
  const list = (v: unknown) => (Array.isArray(v) ? (v as Record<string, unknown>[]) : []);
  if (kind === "character") {
    for (const r of list(row.relatedCharacters)) {
      relations.push({ relation: str(r.relation), targetKind: "character", targetId: r.characterId as number, name: str(r.name) });
    }
  } else if (kind === "event") {
    for (const r of list(row.relations)) {
      const target = lib.rows.event.get(r.targetId as number);
      if (target) relations.push({ relation: str(r.relation), targetKind: "event", targetId: r.targetId as number, name: titleOf("event", target) });
    }
  } else if (kind === "country") {
    for (const c of lib.rows.character.values()) {
      if (c.countryId === id) relations.push({ relation: "人物", targetKind: "character", targetId: c.id as number, name: titleOf("character", c) });
    }
  } else {
    for (const r of list(row.relations)) {
      const target = lib.rows.world.get(r.targetId as number);
      if (target) relations.push({ relation: str(r.relation) || "关系", targetKind: "world", targetId: r.targetId as number, name: titleOf("world", target) });
    }
    for (const r of list(row.references)) {
      const targetKind = toKind(str(r.targetType));
      const target = lib.rows[targetKind].get(r.targetId as number);
      if (target) relations.push({ relation: "引用", targetKind: str(r.targetType), targetId: r.targetId as number, name: titleOf(targetKind, target) });
    }
  }

  const memberField = kind === "character" ? "characters" : kind === "country" ? "countries" : null;
  const events = memberField
    ? [...lib.rows.event.values()]
        .filter((e) => Array.isArray(e[memberField]) && (e[memberField] as unknown[]).includes(id))
        .map((e) => ({ id: e.id as number, title: titleOf("event", e), time: str(e.time), endTime: str(e.endTime) }))
        .sort((a, b) => numericOrder.compare(a.time, b.time))
    : [];

  const snapshot: EntitySnapshot = {
    kind,
    id,
    title: titleOf(kind, row),
    aliases: summaryOf(lib, kind, row).aliases,
    fields: fieldList.filter(([, v]) => v.trim() !== "").map(([key, value]) => ({ key, value: value.trim() })),
    custom: { ...((row.custom as Record<string, string> | undefined) ?? {}) },
    relations,
    events,
    tags: tagNamesOf(lib, row),
    body: entityBodyText(kind, row),
  };
  if ((kind === "country" || kind === "world") && typeof row.parentId === "number") {
    const parent = lib.rows[kind].get(row.parentId);
    snapshot.parent = { id: row.parentId, title: parent ? titleOf(kind, parent) : "（已删除）" };
  }
  const slots: Record<CapabilityKind, [string, string][]> = {
    character: [["avatar", "avatarUrl"], ["header", "headerUrl"]],
    event: [["header", "headerUrl"]],
    country: [["flag", "flagUrl"], ["header", "headerUrl"]],
    world: [["cover", "cover"], ["avatar", "avatar"], ["image", "image"], ["novelCover", "novelCover"]],
  };
  const media: Record<string, string> = {};
  for (const [slot, field] of slots[kind]) if (str(row[field]).trim() !== "") media[slot] = str(row[field]);
  if (Object.keys(media).length > 0) snapshot.media = media;
  return snapshot;
}

export interface CodexSliceOptions {
  omitBody?: boolean;
  bodyLimit?: number;
}

/** The compact text card in which the assistant reads an entity. */
export function buildCodexSlice(snapshot: EntitySnapshot, options: CodexSliceOptions = {}): string {
  const lines = [`# ${snapshot.title}（${KIND_LABELS[snapshot.kind] ?? snapshot.kind}）`];
  if (snapshot.aliases.length > 0) lines.push("别名：" + snapshot.aliases.join("、"));
  if (snapshot.parent) lines.push(`上级：${snapshot.parent.title}（#${snapshot.parent.id}）`);
  if (snapshot.fields.length > 0) lines.push("字段：" + snapshot.fields.map((f) => `${f.key} ${f.value}`).join(" · "));
  const custom = Object.entries(snapshot.custom).filter(([, v]) => typeof v === "string" && v.trim() !== "");
  if (custom.length > 0) lines.push("自建字段：" + custom.map(([k, v]) => `${k}=${v}`).join(" · "));
  if (snapshot.relations.length > 0) lines.push("关系：" + snapshot.relations.map((r) => `${r.name}（${r.relation}）`).join("、"));
  if (snapshot.events.length > 0) lines.push("事件（按时间）：" + snapshot.events.map((e) => `${e.time || "未定年"} ${e.title}`).join(" → "));
  if (snapshot.tags.length > 0) lines.push("标签：" + snapshot.tags.join("、"));
  const media = Object.entries(snapshot.media ?? {});
  if (media.length > 0) lines.push("图片：" + media.map(([k, v]) => `${k}=${v}`).join(" · "));
  const body = snapshot.body.trim();
  if (body && options.omitBody !== true) {
    lines.push("", "正文：", "");
    if (typeof options.bodyLimit === "number" && body.length > options.bodyLimit) {
      lines.push(body.slice(0, Math.max(0, options.bodyLimit)), "", `（正文已截断：共 ${body.length} 字；要看全文用 include_body: true。）`);
    } else lines.push(body);
  }
  return lines.join("\n");
}

export function createCapabilities(store: CapabilityStore) {
  async function load(): Promise<Library> {
    const [characters, events, countries, world, tags] = await Promise.all([
      store.list("character"),
      store.list("event"),
      store.list("country"),
      store.list("world"),
      store.tags(),
    ]);
    const index = (rows: LibraryRow[]) => new Map(rows.filter((r) => typeof r.id === "number").map((r) => [r.id as number, r]));
    return {
      rows: { character: index(characters), event: index(events), country: index(countries), world: index(world) },
      tagNames: new Map(tags.filter((t) => typeof t.id === "number").map((t) => [t.id as number, t.name])),
    };
  }

  const notFound = (kind: CapabilityKind, id: number) => new CapabilityError("not-found", `找不到${KIND_LABELS[kind]} #${id}`);

  return {
    async listEntities(caller: CapabilityCaller, kind: string, limit = 50, filter: ListFilter = {}): Promise<EntitySummary[]> {
      checkCaller(caller);
      const lib = await load();
      const k = toKind(kind);
      let rows = [...lib.rows[k].values()];
      if (filter.isMajor === true) rows = k === "character" ? rows.filter((r) => r.isMajor === true) : [];
      const category = (filter.category ?? "").trim();
      if (category) rows = k === "world" ? rows.filter((r) => str(r.category).trim() === category) : [];
      const tag = filter.tag ?? "";
      if (tag.trim()) rows = rows.filter((r) => tagNamesOf(lib, r).includes(tag));
      return rows.map((r) => summaryOf(lib, k, r)).sort(byNewest).slice(0, clampLimit(limit, 50, 200));
    },

    async getEntity(caller: CapabilityCaller, kind: string, id: number): Promise<EntitySnapshot> {
      checkCaller(caller);
      const lib = await load();
      const k = toKind(kind);
      const row = lib.rows[k].get(id);
      if (!row) throw notFound(k, id);
      return snapshotOf(lib, k, row);
    },

    async search(caller: CapabilityCaller, query: string, limit = 20, options: { body?: boolean } = {}): Promise<EntitySummary[]> {
      checkCaller(caller);
      const q = String(query ?? "").trim().toLocaleLowerCase("zh-Hans");
      if (!q) return [];
      const lib = await load();
      const lower = (s: string) => s.toLocaleLowerCase("zh-Hans");
      const out: EntitySummary[] = [];
      for (const kind of CAPABILITY_KINDS) {
        for (const row of lib.rows[kind].values()) {
          const summary = summaryOf(lib, kind, row);
          if (lower([summary.title, ...summary.aliases, ...summary.tags].join("\n")).includes(q)) {
            summary.matchedIn = lower(summary.title).includes(q) ? "title" : summary.aliases.some((a) => lower(a).includes(q)) ? "alias" : "tag";
            out.push(summary);
          } else if (options.body !== false && lower(entityBodyText(kind, row)).includes(q)) {
            summary.matchedIn = "body";
            out.push(summary);
          }
        }
      }
      return out.sort(byNewest).slice(0, clampLimit(limit, 20, 50));
    },

    async graphSlice(caller: CapabilityCaller, kind: string, id: number, hops = 1): Promise<EntitySnapshot[]> {
      checkCaller(caller);
      const lib = await load();
      const start = toKind(kind);
      if (!lib.rows[start].has(id)) throw notFound(start, id);
      const depthLimit = clampLimit(hops, 1, 2);
      const key = (k: string, i: number) => `${k}:${i}`;
      const visited = new Set([key(start, id)]);
      const queue: { kind: CapabilityKind; id: number; depth: number }[] = [{ kind: start, id, depth: 0 }];
      const out: EntitySnapshot[] = [];
      while (queue.length > 0) {
        const item = queue.shift()!;
        const row = lib.rows[item.kind].get(item.id);
        if (!row) continue;
        const snapshot = snapshotOf(lib, item.kind, row);
        out.push(snapshot);
        if (item.depth >= depthLimit) continue;
        const next = [
          ...snapshot.events.map((e) => ({ kind: "event" as CapabilityKind, id: e.id })),
          ...snapshot.relations
            .filter((r) => r.targetKind && typeof r.targetId === "number")
            .map((r) => ({ kind: toKind(r.targetKind), id: r.targetId })),
        ];
        for (const n of next) {
          if (visited.has(key(n.kind, n.id))) continue;
          visited.add(key(n.kind, n.id));
          queue.push({ ...n, depth: item.depth + 1 });
        }
      }
      return out;
    },

    buildCodexSlice,
  };
}

export type Capabilities = ReturnType<typeof createCapabilities>;
