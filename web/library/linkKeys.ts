// How wiki-link targets are matched to names and file names.

export function normalizeLinkKey(text: string): string {
  return text.normalize("NFKC").trim().replace(/\s+/g, " ").toLowerCase();
}

export function stripOrderPrefix(name: string): { order: number | null; label: string } {
  const m = /^(\d+)[.、_-]\s*/u.exec(name);
  if (!m) return { order: null, label: name };
  const rest = name.slice(m[0].length).trim();
  return { order: parseInt(m[1], 10), label: rest || name };
}
