// Figures for the library core at 5,000 entities with 10 KB bodies.
import { beforeAll, bench, describe } from "vitest";
import { benchBody } from "./benchBodies";
import { createCapabilities } from "./capabilities";
import { createLocalCapabilityStore } from "./capabilityStore";
import { getCharacters, updateCharacter } from "./characterStore";
import { deleteCountry } from "./countryStore";
import { db } from "./db";
import { updateReferencesAfterRename } from "./references";

const caller = { actor: "agent:assistant", permissions: 0 };

beforeAll(async () => {
  await db.open();
  await Promise.all(db.tables.map((t) => t.clear()));
  const now = Date.now();
  const stamp = (i: number) => ({ createdAt: now, updatedAt: now + i, deleted: false, tags: [], custom: {} });
  await db.countries.bulkAdd(Array.from({ length: 500 }, (_, i) => ({ name: "国" + i, parentId: null, ...stamp(i) }) as never));
  await db.characters.bulkAdd(
    Array.from({ length: 2000 }, (_, i) => ({
      name: "角色" + i, countryId: (i % 500) + 1, relatedCharacters: [], relatedNotes: [{ targetId: 1, name: "王都", relation: "住" }],
      document: benchBody(i), ...stamp(i),
    }) as never),
  );
  await db.events.bulkAdd(Array.from({ length: 1000 }, (_, i) => ({ title: "事件" + i, time: String(1000 + i), countries: [(i % 500) + 1], characters: [i + 1], ...stamp(i) }) as never));
  await db.worldEntries.bulkAdd(
    Array.from({ length: 1500 }, (_, i) => ({ title: "词条" + i, category: "", parentId: null, relations: [], references: [], content: "", document: benchBody(i), ...stamp(i) }) as never),
  );
}, 600_000);

describe("library core at 5,000 entities", () => {
  let n = 0;
  bench("list re-read after a change", async () => {
    await updateCharacter(1, { race: "人" + n++ });
    await getCharacters();
  }, { iterations: 10 });

  bench("country delete with cascades", async () => {
    await deleteCountry((n++ % 500) + 1);
  }, { iterations: 10 });

  bench("rename propagation", async () => {
    await updateReferencesAfterRename("world", 1, "王都" + n++);
  }, { iterations: 5 });

  bench("capability search", async () => {
    await createCapabilities(createLocalCapabilityStore()).search(caller, "不存在的词");
  }, { iterations: 5 });
});
