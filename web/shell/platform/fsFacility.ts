import { invoke } from "../bridge";

// Files below the application data folder, through the shell's scoped file facility.
export function appDataDir(): Promise<string> {
  return invoke<string>("plugin:path|resolve_directory", { directory: "AppData" });
}

export async function readFile(path: string): Promise<Uint8Array> {
  return Uint8Array.from(await invoke<number[]>("plugin:fs|read_file", { path }));
}

export function readTextFile(path: string): Promise<string> {
  return invoke<string>("plugin:fs|read_text_file", { path });
}

export async function writeFile(path: string, bytes: Uint8Array): Promise<void> {
  await invoke("plugin:fs|write_file", { path, bytes: Array.from(bytes) });
}

export async function writeTextFile(path: string, text: string): Promise<void> {
  await invoke("plugin:fs|write_text_file", { path, text });
}

export function exists(path: string): Promise<boolean> {
  return invoke<boolean>("plugin:fs|exists", { path });
}

export async function mkdir(path: string, recursive = false): Promise<void> {
  await invoke("plugin:fs|mkdir", { path, recursive });
}

export async function remove(path: string, recursive = false): Promise<void> {
  await invoke("plugin:fs|remove", { path, recursive });
}
