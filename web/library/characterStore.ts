// Characters: list, read, create, change, delete with its cascade, reorder.
import { db } from "./db";
import { genericCreateRow } from "./createRow";
import { listActive, softDelete, updateOfKind, type KindRules } from "./genericStore";
import { applyLocalOrder, saveGroupOrder } from "./manualOrder";
import { notifyDataUpdated } from "./changeNotices";
import { jsonLogValue, logOperation, logOperations, pendingStamp, type LogItem } from "./operationLog";
import type { Character, Country } from "./records";
import { applyPatch, getStore, type Patch } from "./tableStore";

const characterRules: KindRules<Character> = {
  store: () => getStore().characters,
  targetType: "characters",
  refType: "character",
  notFound: (id) => `Character not found: ${id}`,
  nameField: "name",
  plain: [
    "name", "aliases", "race", "element", "occupation", "faction", "nationalityLegacy", "height", "birthday",
    "avatarUrl", "headerUrl", "animationUrl", "bio", "lifeStory", "isMajor", "countryId",
  ],
  json: ["custom", "relatedCharacters", "relatedNotes", "gallery", "avatars", "tags"],
};

const COPIED = [
  "name", "aliases", "race", "element", "occupation", "faction", "nationalityLegacy", "countryId", "height",
  "birthday", "avatarUrl", "bio", "lifeStory", "relatedCharacters", "gallery", "avatars",
] as const;

export async function getCharacters(): Promise<Character[]> {
  return applyLocalOrder("characters", await listActive(getStore().characters, "name"));
}

export function getCharacter(id: number): Promise<Character | undefined> {
  return getStore().characters.get(id);
}

export async function createCharacter(fields: Partial<Character>): Promise<number> {
  const input = fields as Record<string, unknown>;
  const row: Record<string, unknown> = {};
  for (const key of COPIED) if (key in input) row[key] = input[key];
  row.relatedNotes = fields.relatedNotes ?? [];
  row.tags = fields.tags ?? [];
  row.isMajor = fields.isMajor ?? false;
  row.custom = fields.custom ?? {};
  return genericCreateRow({
    store: getStore().characters,
    targetType: "characters",
    row,
    preset: "character",
    logs: [["name", row.name]],
  });
}

export function updateCharacter(id: number, patch: Patch): Promise<void> {
  return updateOfKind(characterRules, id, patch);
}

export async function assignCharacterCountry(id: number, countryId: number | null): Promise<void> {
  const row = await getStore().characters.get(id);
  if (!row) throw new Error(`Character not found: ${id}`);
  const legacyToGo = countryId === null && (row.nationalityLegacy ?? "") !== "";
  if ((row.countryId ?? null) === countryId && !legacyToGo) return;
  const now = Date.now();
  const patch: Patch = { countryId, updatedAt: now, ...pendingStamp(now) };
  if (countryId === null) patch.nationalityLegacy = "";
  await getStore().characters.update(id, patch);
  await logOperation("characters", id, "countryId", String(row.countryId ?? ""), String(countryId ?? ""));
}

/** Drops the character from other characters' relations and from event participants. */
export async function purgeCharacterReferences(id: number, time: number = Date.now()): Promise<void> {
  const stamp = pendingStamp(time);
  const logs: LogItem[] = [];
  await db.transaction("rw", db.characters, db.events, async () => {
    const [characters, events] = await Promise.all([db.characters.toArray(), db.events.toArray()]);
    const changedCharacters = characters.flatMap((c) => {
      const list = c.relatedCharacters ?? [];
      if (!list.some((r) => r.characterId === id)) return [];
      const next = list.filter((r) => r.characterId !== id);
      logs.push({ targetType: "characters", targetId: c.id!, field: "relatedCharacters", oldValue: jsonLogValue(list), newValue: jsonLogValue(next) });
      return [applyPatch(c, { relatedCharacters: next, ...stamp })];
    });
    const changedEvents = events.flatMap((e) => {
      const list = e.characters ?? [];
      if (!list.includes(id)) return [];
      const next = list.filter((x) => x !== id);
      logs.push({ targetType: "events", targetId: e.id!, field: "characters", oldValue: jsonLogValue(list), newValue: jsonLogValue(next) });
      return [applyPatch(e, { characters: next, ...stamp })];
    });
    if (changedCharacters.length) await db.characters.bulkPut(changedCharacters);
    if (changedEvents.length) await db.events.bulkPut(changedEvents);
  });
  await logOperations(logs);
}

export async function deleteCharacter(id: number): Promise<void> {
  await softDelete(getStore().characters, id, "characters");
  await purgeCharacterReferences(id);
}

export async function reorderCharacters(ids: readonly number[]): Promise<void> {
  const rows = await getStore().characters.bulkGet([...ids]);
  const remote = rows.map((r) => r?._remoteId).filter((n): n is number => typeof n === "number");
  if (remote.length === 0) return;
  saveGroupOrder("characters", "root", remote);
  notifyDataUpdated();
}

/** The character's country, or the country named by its legacy text. */
export function resolveCharacterCountryId(character: Pick<Character, "countryId" | "nationalityLegacy">, countries: readonly Country[]): number | null {
  if (character.countryId != null) return character.countryId;
  const legacy = (character.nationalityLegacy ?? "").trim();
  if (!legacy) return null;
  return countries.find((c) => c.name === legacy)?.id ?? null;
}
