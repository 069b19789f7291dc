import { createHash } from "node:crypto";
import type { Plugin } from "vite";
import { buildHeadScript } from "./headScript.ts";

export const HEAD_SCRIPT_MARK = "<!-- head-script -->";
export const HEAD_SCRIPT_HASH_MARK = "'sha256-HEAD-SCRIPT'";

export function headScriptHash(source: string): string {
  return `'sha256-${createHash("sha256").update(source, "utf8").digest("base64")}'`;
}

// Puts the generated head script into the page and its hash into the CSP, so
// the policy allows exactly that one inline script.
export function injectHeadScript(html: string): string {
  const source = buildHeadScript();
  if (!html.includes(HEAD_SCRIPT_MARK) || !html.includes(HEAD_SCRIPT_HASH_MARK)) {
    throw new Error("index.html lacks the head-script or CSP hash mark");
  }
  return html.replace(HEAD_SCRIPT_MARK, () => `<script>${source}</script>`).replace(HEAD_SCRIPT_HASH_MARK, () => headScriptHash(source));
}

export function headScriptPlugin(): Plugin {
  return {
    name: "plumvale-head-script",
    transformIndexHtml: { order: "pre", handler: injectHeadScript },
  };
}
