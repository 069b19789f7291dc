// Test helper: an empty library and storage before each test.
import { db } from "./db";
import { setTaxonomySources } from "./taxonomySources";

export async function resetLibrary(): Promise<void> {
  await db.open();
  await Promise.all(db.tables.map((t) => t.clear()));
  localStorage.clear();
  setTaxonomySources(null);
}
