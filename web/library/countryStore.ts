// Countries with their member characters and events.
import { db } from "./db";
import { genericCreateRow } from "./createRow";
import { listActive, softDelete, updateOfKind, type KindRules } from "./genericStore";
import { jsonLogValue, logOperations, pendingStamp, type LogItem } from "./operationLog";
import type { Character, Country, Event } from "./records";
import { applyPatch, bulkPatch, getStore, type Patch } from "./tableStore";

const zh = new Intl.Collator("zh");

const countryRules: KindRules<Country> = {
  store: () => getStore().countries,
  targetType: "countries",
  refType: "country",
  notFound: (id) => `Country not found: ${id}`,
  nameField: "name",
  plain: ["name", "parentId", "description", "system", "geography", "culture", "flagUrl", "headerUrl"],
  json: ["tags", "gallery", "custom"],
};

const COPIED = ["name", "parentId", "description", "system", "geography", "culture", "gallery"] as const;

export function getCountries(): Promise<Country[]> {
  return listActive(getStore().countries, "name");
}

export function getCountry(id: number): Promise<Country | undefined> {
  return getStore().countries.get(id);
}

export async function listCountryCharacters(countryId: number): Promise<Character[]> {
  const rows = await getStore().characters.list();
  return rows
    .filter((c) => c.deleted !== true && c.countryId === countryId)
    .sort((a, b) => zh.compare(a.name ?? "", b.name ?? ""));
}

export async function listCountryEvents(countryId: number): Promise<Event[]> {
  const rows = await getStore().events.list();
  return rows
    .filter((e) => e.deleted !== true && Array.isArray(e.countries) && e.countries.includes(countryId))
    .sort((a, b) => zh.compare(a.time ?? "", b.time ?? ""));
}

export async function createCountry(fields: Partial<Country>): Promise<number> {
  const input = fields as Record<string, unknown>;
  const row: Record<string, unknown> = {};
  for (const key of COPIED) if (key in input) row[key] = input[key];
  row.tags = fields.tags ?? [];
  row.custom = fields.custom ?? {};
  const logs: [string, unknown][] = [["name", row.name]];
  if (typeof row.description === "string" && row.description !== "") logs.push(["description", row.description]);
  return genericCreateRow({ store: getStore().countries, targetType: "countries", row, preset: "country", logs });
}

/** Moves characters in and out of the country as the wanted member list says. */
export async function applyCountryCharacters(countryId: number, wanted: readonly number[], current: readonly Character[], time: number): Promise<void> {
  const store = getStore().characters;
  const wantedSet = new Set(wanted);
  const currentIds = new Set(current.map((c) => c.id));
  const joinIds = wanted.filter((id) => !currentIds.has(id));
  const joined = (await store.bulkGet(joinIds)).filter((c): c is Character => !!c);
  const stamp = { updatedAt: time, ...pendingStamp(time) };
  const changes: { row: Character; patch: Patch }[] = [];
  const logs: LogItem[] = [];
  for (const c of current) {
    if (wantedSet.has(c.id!) || c.countryId !== countryId) continue;
    changes.push({ row: c, patch: { countryId: null, nationalityLegacy: "", ...stamp } });
    logs.push({ targetType: "characters", targetId: c.id!, field: "countryId", oldValue: String(countryId), newValue: "" });
  }
  for (const c of joined) {
    if (c.countryId != null) continue;
    changes.push({ row: c, patch: { countryId, ...stamp } });
    logs.push({ targetType: "characters", targetId: c.id!, field: "countryId", oldValue: "", newValue: String(countryId) });
  }
  await logOperations(logs);
  await db.transaction("rw", db.characters, () => bulkPatch(store, changes));
}

/** Adds the country to joining events and removes it from leaving ones. */
export async function applyCountryEvents(countryId: number, wanted: readonly number[], current: readonly Event[], time: number): Promise<void> {
  const store = getStore().events;
  const wantedSet = new Set(wanted);
  const currentIds = new Set(current.map((e) => e.id));
  const joined = (await store.bulkGet(wanted.filter((id) => !currentIds.has(id)))).filter((e): e is Event => !!e);
  const stamp = { updatedAt: time, ...pendingStamp(time) };
  const changes: { row: Event; patch: Patch }[] = [];
  const logs: LogItem[] = [];
  const change = (e: Event, next: number[]) => {
    changes.push({ row: e, patch: { countries: next, ...stamp } });
    logs.push({ targetType: "events", targetId: e.id!, field: "countries", oldValue: jsonLogValue(e.countries), newValue: jsonLogValue(next) });
  };
  for (const e of current) if (!wantedSet.has(e.id!)) change(e, (e.countries ?? []).filter((x) => x !== countryId));
  for (const e of joined) {
    const list = e.countries ?? [];
    if (!list.includes(countryId)) change(e, [...list, countryId]);
  }
  await logOperations(logs);
  await db.transaction("rw", db.events, () => bulkPatch(store, changes));
}

export async function updateCountry(id: number, patch: Patch & { characters?: number[]; events?: number[] }): Promise<void> {
  const { characters, events, ...rest } = patch;
  await updateOfKind(countryRules, id, rest);
  const time = Date.now();
  if (Array.isArray(characters)) await applyCountryCharacters(id, characters, await listCountryCharacters(id), time);
  if (Array.isArray(events)) await applyCountryEvents(id, events, await listCountryEvents(id), time);
}

/** Frees the country's characters and drops it from events, soft-deleted rows included. */
export async function purgeCountryReferences(id: number, time: number = Date.now()): Promise<void> {
  const stamp = pendingStamp(time);
  const logs: LogItem[] = [];
  await db.transaction("rw", db.characters, db.events, async () => {
    const [characters, events] = await Promise.all([db.characters.toArray(), db.events.toArray()]);
    const freed = characters
      .filter((c) => c.countryId === id)
      .map((c) => {
        logs.push({ targetType: "characters", targetId: c.id!, field: "countryId", oldValue: String(id), newValue: "" });
        return applyPatch(c, { countryId: null, nationalityLegacy: "", ...stamp });
      });
    const dropped = events
      .filter((e) => Array.isArray(e.countries) && e.countries.includes(id))
      .map((e) => {
        const next = e.countries.filter((x) => x !== id);
        logs.push({ targetType: "events", targetId: e.id!, field: "countries", oldValue: jsonLogValue(e.countries), newValue: jsonLogValue(next) });
        return applyPatch(e, { countries: next, ...stamp });
      });
    if (freed.length) await db.characters.bulkPut(freed);
    if (dropped.length) await db.events.bulkPut(dropped);
  });
  await logOperations(logs);
}

export async function deleteCountry(id: number): Promise<void> {
  await softDelete(getStore().countries, id, "countries");
  await purgeCountryReferences(id);
}

export async function reorderCountries(ids: readonly number[]): Promise<void> {
  const time = Date.now();
  const store = getStore().countries;
  await db.transaction("rw", db.countries, async () => {
    const rows = await store.bulkGet([...ids]);
    const changes = rows.flatMap((row, index) =>
      row && row.order !== index ? [{ row, patch: { order: index, ...pendingStamp(time) } as Patch }] : [],
    );
    await bulkPatch(store, changes);
  });
}
