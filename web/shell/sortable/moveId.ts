// A copy of the list with `from` moved to the index `to` had.
export function moveId<T extends string | number>(ids: readonly T[], from: T, to: T): T[] {
  const list = [...ids];
  const a = list.findIndex((id) => String(id) === String(from));
  const b = list.findIndex((id) => String(id) === String(to));
  if (a < 0 || b < 0 || a === b) return list;
  const [item] = list.splice(a, 1);
  list.splice(b, 0, item);
  return list;
}
