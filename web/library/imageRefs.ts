// Image reference strings: the forms a stored picture reference takes, and
// the order of rules that tells where the picture lives.

export type ImageSlot = "avatar" | "flag" | "header" | (string & {});

export const DEFAULT_IMAGES = {
  flag: "/images/defaults/country-emblem.svg",
  header: "/images/defaults/header-placeholder.svg",
  avatar: "/images/defaults/character-avatar.svg",
} as const;

const SITE_PREFIXES = ["/_next/", "/images/", "/fonts/", "/assets/", "/icons/"];
const SERVER_SCOPES = "role|event|country|entry|novel|map|period|tag|project|user";
const SERVER_SHORT = new RegExp(`^img/(?:${SERVER_SCOPES})/[^/]+$`, "i");
const SERVER_LONG = new RegExp(`/img/(?:${SERVER_SCOPES})/[^/]+$`, "i");

export interface ImageContext {
  /** The open folder's root as an absolute path, or nothing. */
  folderRoot?: string | null;
  /** The account server's base address. */
  apiBase: string;
}

export type ResolvedImage =
  | { kind: "default" | "direct" | "site" | "server"; url: string }
  /** Paths relative to the open folder, to be tried in order. */
  | { kind: "folder"; paths: string[] }
  /** A file on disk, shown through the shell's local-file protocol. */
  | { kind: "absolute"; path: string; url: string }
  /** Paths relative to the application data folder, to be tried in order. */
  | { kind: "appData"; paths: string[] };

export function isAbsoluteImagePath(ref: string): boolean {
  const s = ref.replace(/\\/g, "/");
  return /^[A-Za-z]:\//.test(s) || /^\/\/[^/]+/.test(s) || /^\/(Users|home|Volumes|private|var|tmp|opt|mnt)\//.test(s);
}

export function isServerImageRef(ref: string): boolean {
  const s = ref.replace(/\\/g, "/");
  return SERVER_SHORT.test(s) || SERVER_LONG.test(s);
}

/** Drops empty and "." segments and applies ".."; empty when nothing is left. */
export function resolveSegments(path: string): string {
  const out: string[] = [];
  for (const seg of path.split("/")) {
    if (seg === "" || seg === ".") continue;
    if (seg === "..") out.pop();
    else out.push(seg);
  }
  return out.join("/");
}

/**
 * The path as stored, and its percent-decoded form when that differs: the
 * Markdown reader percent-encodes addresses, so "附件/x.png" may come back
 * as "%E9%99%84%E4%BB%B6/x.png" and must still find its file.
 */
function candidatePaths(path: string): string[] {
  let decoded = path;
  try {
    decoded = decodeURIComponent(path);
  } catch {
    // A lone "%" is a plain character.
  }
  return decoded !== path ? [decoded, path] : [path];
}

export function localFileUrl(absolutePath: string): string {
  const path = absolutePath.replace(/\\/g, "/");
  return "pvfile://localhost/" + encodeURIComponent(path.startsWith("/") ? path.slice(1) : path).replace(/%2F/g, "/");
}

function insideFolder(path: string, root: string): string | null {
  const base = root.replace(/\\/g, "/").replace(/\/+$/, "");
  if (!base) return null;
  const sameRoot = /^[A-Za-z]:/.test(base) ? path.toLowerCase().startsWith(base.toLowerCase() + "/") : path.startsWith(base + "/");
  return sameRoot ? path.slice(base.length + 1) : null;
}

export function resolveImageRef(ref: string | null | undefined, slot: ImageSlot, ctx: ImageContext): ResolvedImage {
  const s = (ref ?? "").replace(/\\/g, "/");
  if (s.trim() === "") {
    const url = slot === "flag" ? DEFAULT_IMAGES.flag : slot === "header" ? DEFAULT_IMAGES.header : DEFAULT_IMAGES.avatar;
    return { kind: "default", url };
  }
  if (/^(https?:|data:|blob:)/i.test(s)) return { kind: "direct", url: ref! };
  const absolute = isAbsoluteImagePath(s);
  if (ctx.folderRoot && !SITE_PREFIXES.some((p) => s.startsWith(p))) {
    const relative = absolute ? insideFolder(s, ctx.folderRoot) : s;
    if (relative !== null) {
      const resolved = resolveSegments(relative);
      if (resolved) return { kind: "folder", paths: candidatePaths(resolved) };
    }
  }
  if (isServerImageRef(s)) {
    const tail = SERVER_SHORT.test(s) ? s.slice("img/".length) : s.slice(s.toLowerCase().lastIndexOf("/img/") + "/img/".length);
    return { kind: "server", url: ctx.apiBase.replace(/\/+$/, "") + "/img/" + tail };
  }
  if (s.startsWith("/") && !absolute) return { kind: "site", url: s };
  if (absolute) return { kind: "absolute", path: s, url: localFileUrl(s) };
  return { kind: "appData", paths: candidatePaths(resolveSegments(s)) };
}

export type ImagePurpose = "avatar" | "header" | "gallery" | "portrait" | "image" | "map" | "qavatar";

/** The file name of a newly saved picture; HEIF is stored converted to JPEG. */
export function newImageFileName(purpose: ImagePurpose, mimeType: string, now: number = Date.now()): string {
  const type = mimeType.toLowerCase();
  const ext = /jpe?g|heic|heif/.test(type) ? "jpg" : type.includes("webp") ? "webp" : type.includes("gif") ? "gif" : type.includes("svg") ? "svg" : "png";
  return `${purpose}-${now}.${ext}`;
}
