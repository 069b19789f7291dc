// Cities: kept only in the browser database, grouped by country.
import { logOperations, pendingStamp, plainLogValue, type LogItem } from "./operationLog";
import type { City } from "./records";
import { getStore, type Patch } from "./tableStore";
import { db } from "./db";

const zhHans = new Intl.Collator("zh-Hans");

export interface CityGroup {
  countryId: number | null;
  cities: City[];
}

export async function listCities(): Promise<CityGroup[]> {
  const rows = (await getStore().cities.list()).filter((c) => c.deleted !== true);
  const groups = new Map<number | null, City[]>();
  for (const city of rows) {
    const key = typeof city.countryId === "number" ? city.countryId : null;
    const list = groups.get(key) ?? [];
    list.push(city);
    groups.set(key, list);
  }
  return [...groups.entries()]
    .sort(([a], [b]) => (a === null ? 1 : b === null ? -1 : a - b))
    .map(([countryId, cities]) => ({
      countryId,
      cities: cities.sort((x, y) => (x.order ?? 0) - (y.order ?? 0) || zhHans.compare(x.name ?? "", y.name ?? "")),
    }));
}

export async function createCity(name: string, countryId: number | null = null): Promise<number> {
  const trimmed = name.trim();
  if (!trimmed) throw new Error("城市名不能为空");
  const now = Date.now();
  const id = await db.transaction("rw", db.cities, async () => {
    const active = (await db.cities.toArray()).filter((c) => c.deleted !== true);
    const top = active.reduce((max, c) => (typeof c.order === "number" && c.order > max ? c.order : max), 0);
    return getStore().cities.insert({
      name: trimmed,
      countryId: typeof countryId === "number" ? countryId : null,
      time: "",
      endTime: "",
      location: "",
      population: "",
      faith: "",
      summary: "",
      order: top + 1,
      createdAt: now,
      updatedAt: now,
      deleted: false,
      ...pendingStamp(now),
    });
  });
  await logOperations([{ targetType: "cities", targetId: id, field: "name", oldValue: "", newValue: trimmed }]);
  return id;
}

export async function updateCity(id: number, patch: Patch): Promise<void> {
  const store = getStore().cities;
  const row = (await store.get(id)) as Record<string, unknown> | undefined;
  if (!row) return;
  const now = Date.now();
  await store.update(id, { ...patch, updatedAt: now, ...pendingStamp(now) });
  const logs: LogItem[] = Object.keys(patch)
    .filter((k) => !k.startsWith("_") && k !== "updatedAt")
    .map((k) => ({ targetType: "cities", targetId: id, field: k, oldValue: plainLogValue(row[k]), newValue: plainLogValue(patch[k]) }));
  await logOperations(logs);
}
