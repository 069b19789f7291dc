// Query hooks through which pages read and change library rows.
import { type QueryKey, useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { notifyDataUpdated } from "./changeNotices";
import { createCharacter, deleteCharacter, getCharacter, getCharacters, reorderCharacters, updateCharacter } from "./characterStore";
import { createCountry, deleteCountry, getCountries, getCountry, reorderCountries, updateCountry } from "./countryStore";
import { isCodexEntry } from "./categoryNames";
import { createEntry, deleteEntry, getAllEntries, getEntries, getEntry } from "./entryStore";
import { createEvent, deleteEvent, getEvent, getEvents, reorderEvents, updateEvent } from "./eventStore";
import type { Character, Country, Event, WorldEntry } from "./records";
import type { Patch } from "./tableStore";
import { useDataUpdated } from "./useDataUpdated";

const LIST_STALE_MS = 30_000;

const messageOf = (error: unknown) => (error ? (error instanceof Error ? error.message : String(error)) : null);

function useListQuery<T>(key: QueryKey, read: () => Promise<T[]>) {
  const query = useQuery({ queryKey: key, queryFn: read, staleTime: LIST_STALE_MS });
  useDataUpdated(() => void query.refetch());
  return {
    list: query.data ?? [],
    loading: query.isLoading,
    error: messageOf(query.error),
    refresh: async () => {
      await query.refetch();
    },
  };
}

function useRowQuery<T extends { id?: number }>(key: string, id: number | null | undefined, read: (id: number) => Promise<T | undefined>, staleTime: number) {
  const query = useQuery({
    queryKey: [key, id],
    queryFn: async () => (await read(id as number)) ?? null,
    enabled: id !== null && id !== undefined,
    staleTime,
  });
  const row = query.data && query.data.id === id ? query.data : null;
  return { row, loading: query.isLoading, error: messageOf(query.error) };
}

export function useCharacterList() {
  const { list, ...rest } = useListQuery(["characters"], getCharacters);
  return { characters: list, ...rest };
}

export function useCharacter(id: number | null | undefined) {
  const { row, ...rest } = useRowQuery<Character>("character", id, getCharacter, 0);
  return { character: row, ...rest };
}

export function useCountryList() {
  const { list, ...rest } = useListQuery(["countries"], getCountries);
  return { countries: list, ...rest };
}

export function useCountry(id: number | null | undefined) {
  const { row, ...rest } = useRowQuery<Country>("country", id, getCountry, LIST_STALE_MS);
  return { country: row, ...rest };
}

export function useEventList() {
  const { list, ...rest } = useListQuery(["events"], getEvents);
  return { events: list, ...rest };
}

export function useEvent(id: number | null | undefined) {
  const { row, ...rest } = useRowQuery<Event>("event", id, getEvent, 0);
  return { event: row, ...rest };
}

export function useEntryList() {
  const { list, ...rest } = useListQuery(["worldEntries"], getEntries);
  return { entries: list, ...rest };
}

export function useCodexEntryList() {
  const query = useQuery({
    queryKey: ["worldEntries", "all"],
    queryFn: async () => (await getAllEntries()).filter(isCodexEntry),
    staleTime: LIST_STALE_MS,
  });
  return { entries: query.data ?? [], loading: query.isLoading, error: messageOf(query.error), refresh: async () => void (await query.refetch()) };
}

export function useEntry(id: number | null | undefined) {
  const { row, ...rest } = useRowQuery<WorldEntry>("worldEntry", id, getEntry, 0);
  return { entry: row, ...rest };
}

/** A change that announces itself and invalidates the given keys on success. */
function useChange<A extends unknown[], R>(run: (...args: A) => Promise<R>, keysOf: (args: A, result: R) => QueryKey[]) {
  const client = useQueryClient();
  const mutation = useMutation({
    mutationFn: (args: A) => run(...args),
    onSuccess: async (result, args) => {
      notifyDataUpdated();
      await Promise.all(keysOf(args, result).map((queryKey) => client.invalidateQueries({ queryKey })));
    },
  });
  return { action: (...args: A) => mutation.mutateAsync(args), busy: mutation.isPending };
}

export function useCreateCharacter() {
  const { action, busy } = useChange((fields: Partial<Character>) => createCharacter(fields), () => [["characters"]]);
  return { createCharacter: action, creating: busy };
}

export function useUpdateCharacter() {
  const { action, busy } = useChange((id: number, patch: Patch) => updateCharacter(id, patch), ([id]) => [["character", id], ["characters"]]);
  return { updateCharacter: action, updating: busy };
}

export function useDeleteCharacter() {
  const { action, busy } = useChange((id: number) => deleteCharacter(id), () => [["characters"]]);
  return { deleteCharacter: action, deleting: busy };
}

export function useCreateCountry() {
  const { action, busy } = useChange((fields: Partial<Country>) => createCountry(fields), () => [["countries"]]);
  return { createCountry: action, creating: busy };
}

export function useUpdateCountry() {
  const { action, busy } = useChange(
    (id: number, patch: Parameters<typeof updateCountry>[1]) => updateCountry(id, patch),
    ([id]) => [["country", id], ["countries"]],
  );
  return { updateCountry: action, updating: busy };
}

export function useDeleteCountry() {
  const { action, busy } = useChange((id: number) => deleteCountry(id), () => [["countries"]]);
  return { deleteCountry: action, deleting: busy };
}

export function useCreateEvent() {
  const { action, busy } = useChange((fields: Partial<Event>) => createEvent(fields), (_args, id) => [["events"], ["timeline-events"], ["event", id]]);
  return { createEvent: action, creating: busy };
}

export function useUpdateEvent() {
  const { action, busy } = useChange((id: number, patch: Patch) => updateEvent(id, patch), ([id]) => [["events"], ["timeline-events"], ["event", id]]);
  return { updateEvent: action, updating: busy };
}

export function useDeleteEvent() {
  const { action, busy } = useChange((id: number) => deleteEvent(id), () => [["events"], ["timeline-events"]]);
  return { deleteEvent: action, deleting: busy };
}

export function useCreateEntry() {
  const { action, busy } = useChange(
    (fields: Partial<WorldEntry>, options?: { preset?: boolean }) => createEntry(fields, options),
    () => [["worldEntries"]],
  );
  return { createEntry: action, creating: busy };
}

export function useDeleteEntry() {
  const { action, busy } = useChange((id: number) => deleteEntry(id), () => [["worldEntries"]]);
  return { deleteEntry: action, deleting: busy };
}

/** Reorders wait for their list to be re-read and send no change notice. */
function useReorder(run: (ids: number[]) => Promise<void>, key: string) {
  const client = useQueryClient();
  const mutation = useMutation({
    mutationFn: run,
    onSuccess: () => client.invalidateQueries({ queryKey: [key] }),
  });
  return { action: (ids: number[]) => mutation.mutateAsync(ids), busy: mutation.isPending };
}

export function useReorderCharacters() {
  const { action, busy } = useReorder(reorderCharacters, "characters");
  return { reorderCharacters: action, reordering: busy };
}

export function useReorderCountries() {
  const { action, busy } = useReorder(reorderCountries, "countries");
  return { reorderCountries: action, reordering: busy };
}

export function useReorderEvents() {
  const { action, busy } = useReorder(reorderEvents, "events");
  return { reorderEvents: action, reordering: busy };
}
