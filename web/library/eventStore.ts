// Events of the world's history.
import { notifyDataUpdated } from "./changeNotices";
import { genericCreateRow } from "./createRow";
import { listActive, softDelete, updateOfKind, type KindRules } from "./genericStore";
import { applyLocalOrder, saveGroupOrder } from "./manualOrder";
import type { Event } from "./records";
import { getStore, type Patch } from "./tableStore";

const eventRules: KindRules<Event> = {
  store: () => getStore().events,
  targetType: "events",
  refType: "event",
  notFound: (id) => `Event not found: ${id}`,
  nameField: "title",
  plain: ["title", "time", "endTime", "location", "summary", "isMajor", "content", "headerUrl"],
  json: ["custom", "images", "characters", "countries", "relations", "tags"],
};

const COPIED = ["title", "time", "endTime", "location", "summary", "isMajor"] as const;

export async function getEvents(): Promise<Event[]> {
  return applyLocalOrder("events", await listActive(getStore().events, "time"));
}

export function getEvent(id: number): Promise<Event | undefined> {
  return getStore().events.get(id);
}

export async function createEvent(fields: Partial<Event>): Promise<number> {
  const input = fields as Record<string, unknown>;
  const row: Record<string, unknown> = {};
  for (const key of COPIED) if (key in input) row[key] = input[key];
  row.content = fields.content ?? "";
  row.characters = fields.characters ?? [];
  row.countries = fields.countries ?? [];
  row.relations = fields.relations ?? [];
  row.tags = fields.tags ?? [];
  row.custom = {};
  row.parentEventId = null;
  row.images = [];
  const logs: [string, unknown][] = [["title", row.title], ["time", row.time]];
  if (typeof row.location === "string" && row.location !== "") logs.push(["location", row.location]);
  if (typeof row.summary === "string" && row.summary !== "") logs.push(["summary", row.summary]);
  return genericCreateRow({ store: getStore().events, targetType: "events", row, preset: "event", logs });
}

export function updateEvent(id: number, patch: Patch): Promise<void> {
  return updateOfKind(eventRules, id, patch);
}

export function deleteEvent(id: number): Promise<void> {
  return softDelete(getStore().events, id, "events");
}

export async function reorderEvents(ids: readonly number[]): Promise<void> {
  const rows = await getStore().events.bulkGet([...ids]);
  const remote = rows.map((r) => r?._remoteId).filter((n): n is number => typeof n === "number");
  if (remote.length === 0) return;
  saveGroupOrder("events", "root", remote);
  notifyDataUpdated();
}
