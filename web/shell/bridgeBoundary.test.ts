import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { describe, expect, it } from "vitest";

const WEB = process.cwd();
const SKIP = new Set(["node_modules", "dist", "e2e"]);

function sources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    if (SKIP.has(name) || name.startsWith(".")) return [];
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sources(path);
    return /\.(ts|tsx)$/.test(name) && !/\.test\.tsx?$/.test(name) ? [path] : [];
  });
}

describe("shell boundary", () => {
  it("only the bridge module touches the host's injected objects", () => {
    const offenders = sources(WEB)
      .map((path) => relative(WEB, path))
      .filter((path) => path !== join("shell", "bridge.ts"))
      .filter((path) => /__PLUMVALE__|window\.webkit|\bwebkit\.messageHandlers/.test(readFileSync(join(WEB, path), "utf8")));
    expect(offenders).toEqual([]);
  });

  it("the page never uses the web view's own alert or confirm boxes", () => {
    const offenders = sources(WEB)
      .map((path) => relative(WEB, path))
      .filter((path) => /(?<![\w.])(?:window\.)?(?:alert|confirm)\(/.test(readFileSync(join(WEB, path), "utf8").replace(/\/\/.*$/gm, "")));
    expect(offenders).toEqual([]);
  });
});
