// Which project the library belongs to, and the folder each project was opened from.

const VAULTS_KEY = "plumvale-project-vaults";
const CURRENT_KEY = "plumvale-project-current";

function isProjectId(value: number): boolean {
  return Number.isSafeInteger(value) && value > 0;
}

function parseProjectId(text: string): number | null {
  if (!/^\s*\d+\s*$/.test(text)) return null;
  const id = Number(text);
  return isProjectId(id) ? id : null;
}

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

function writeBindings(bindings: Map<number, string>) {
  const value: Record<string, string> = {};
  for (const [id, path] of bindings) value[String(id)] = path;
  try {
    storage()?.setItem(VAULTS_KEY, JSON.stringify(value));
  } catch {
    // A refused write changes nothing for the caller.
  }
}

export function readVaultBindings(): Map<number, string> {
  const bindings = new Map<number, string>();
  try {
    const text = storage()?.getItem(VAULTS_KEY);
    if (!text) return bindings;
    const parsed: unknown = JSON.parse(text);
    if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return bindings;
    for (const [key, path] of Object.entries(parsed)) {
      const id = parseProjectId(key);
      if (id !== null && typeof path === "string" && path.trim() !== "") bindings.set(id, path);
    }
  } catch {
    // Unreadable storage reads as no bindings.
  }
  return bindings;
}

export function bindVaultPath(projectId: number, path: string): void {
  const bindings = readVaultBindings();
  bindings.set(projectId, path);
  writeBindings(bindings);
}

export function unbindVaultPath(projectId: number): void {
  const bindings = readVaultBindings();
  if (!bindings.delete(projectId)) return;
  writeBindings(bindings);
}

export function readCurrentProjectId(): number | null {
  try {
    const text = storage()?.getItem(CURRENT_KEY);
    return text == null ? null : parseProjectId(text);
  } catch {
    return null;
  }
}

export function rememberCurrentProjectId(projectId: number | null): void {
  try {
    if (projectId === null) storage()?.removeItem(CURRENT_KEY);
    else storage()?.setItem(CURRENT_KEY, String(projectId));
  } catch {
    // Ignored: nothing here may fail its caller.
  }
}
