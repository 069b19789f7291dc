import { describe, expect, it } from "vitest";
import { markdownToDocument } from "./markdownReader";
import { newImageFileName, resolveImageRef } from "./imageRefs";

const open = { folderRoot: "/home/u/世界", apiBase: "http://127.0.0.1:4000" };
const closed = { folderRoot: null, apiBase: "http://127.0.0.1:4000/" };

describe("resolveImageRef", () => {
  it.each([
    ["", "header", open, { kind: "default", url: "/images/defaults/header-placeholder.svg" }],
    [undefined, "flag", closed, { kind: "default", url: "/images/defaults/country-emblem.svg" }],
    ["", "gallery", closed, { kind: "default", url: "/images/defaults/character-avatar.svg" }],
    ["https://x.y/a.png", "avatar", open, { kind: "direct", url: "https://x.y/a.png" }],
    ["附件/a.png", "avatar", open, { kind: "folder", paths: ["附件/a.png"] }],
    ["附件/a.png", "avatar", closed, { kind: "appData", paths: ["附件/a.png"] }],
    ["img/role/a.png", "avatar", closed, { kind: "server", url: "http://127.0.0.1:4000/img/role/a.png" }],
    ["other/img/event/b.png", "avatar", closed, { kind: "server", url: "http://127.0.0.1:4000/img/event/b.png" }],
    ["img/role/a.png", "avatar", open, { kind: "folder", paths: ["img/role/a.png"] }],
    ["C:\\pics\\a.png", "avatar", closed, { kind: "absolute", path: "C:/pics/a.png", url: "pvfile://localhost/C%3A/pics/a.png" }],
    ["/home/u/世界/附件/./b.png", "avatar", open, { kind: "folder", paths: ["附件/b.png"] }],
    ["/home/other/b.png", "avatar", open, { kind: "absolute", path: "/home/other/b.png", url: "pvfile://localhost/home/other/b.png" }],
    ["/images/defaults/country-emblem.svg", "flag", open, { kind: "site", url: "/images/defaults/country-emblem.svg" }],
    ["images/../../x.png", "avatar", closed, { kind: "appData", paths: ["x.png"] }],
  ] as const)("%j as %s", (ref, slot, ctx, expected) => {
    expect(resolveImageRef(ref, slot, ctx)).toEqual(expected);
  });

  it("still finds a non-ASCII folder picture after a Markdown round trip", () => {
    const src = String(markdownToDocument("![](<附件/头像 1.png>)").content[0].attrs?.src);
    expect(src).toBe("%E9%99%84%E4%BB%B6/%E5%A4%B4%E5%83%8F%201.png");
    expect(resolveImageRef(src, "avatar", open)).toEqual({ kind: "folder", paths: ["附件/头像 1.png", src] });
    expect(resolveImageRef(src, "avatar", closed)).toEqual({ kind: "appData", paths: ["附件/头像 1.png", src] });
    expect(resolveImageRef("附件/100%.png", "avatar", open)).toEqual({ kind: "folder", paths: ["附件/100%.png"] });
  });

  it("names new pictures by purpose, time and type", () => {
    expect(newImageFileName("gallery", "image/heic", 5)).toBe("gallery-5.jpg");
    expect(newImageFileName("map", "image/bmp", 6)).toBe("map-6.png");
  });
});
