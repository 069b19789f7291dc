// What the stores need from the taxonomy documents, which live with the
// open folder and register themselves here once loaded.
import type { BodyDocument } from "./bodyDocument";

export interface CategoryInfo {
  name: string;
  enabled?: boolean;
}

export interface TaxonomySources {
  /** The preset body for a new row of a kind or template; nothing when empty. */
  bodyPreset(templateRef: string): Promise<BodyDocument | null | undefined>;
  /** The custom categories of the open folder, loaded when needed. */
  categories(): Promise<readonly CategoryInfo[]>;
}

const defaults: TaxonomySources = {
  bodyPreset: async () => null,
  categories: async () => [],
};

let sources: TaxonomySources = defaults;

export function setTaxonomySources(next: Partial<TaxonomySources> | null): void {
  sources = next ? { ...defaults, ...next } : defaults;
}

export function taxonomySources(): TaxonomySources {
  return sources;
}
