import { render, renderHook } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { clampSidebarWidth } from "../kit/sidebarWidth";
import { useActiveEditor } from "./ActiveEditorProvider";
import { EntityNavigateProvider, useEntityNavigate } from "./EntityNavigateProvider";
import { createFailedChangeToaster } from "./failedChangeToast";
import { letContextMenuThrough } from "./NativeMenuBlocker";
import { useNavigation } from "./NavigationProvider";
import { useSettingsTrigger } from "./SettingsTriggerContext";
import { useWordCount } from "./WordCountProvider";

function toaster() {
  let t = 0;
  const shown: string[] = [];
  const show = createFailedChangeToaster(
    (title, description) => shown.push(`${title}|${description}`),
    () => t,
  );
  return { show, shown, at: (ms: number) => (t = ms) };
}

describe("failed-change toast", () => {
  it("shows one toast for the same text within 1500 ms and another from 1500 ms on", () => {
    const { show, shown, at } = toaster();
    show(new Error("写入失败"));
    at(1499);
    show(new Error("写入失败"));
    expect(shown).toEqual(["操作没有完成|写入失败"]);
    at(1500);
    show("写入失败");
    expect(shown).toHaveLength(2);
  });

  it("different texts at the same moment both show", () => {
    const { show, shown } = toaster();
    show("甲");
    show("乙");
    expect(shown).toEqual(["操作没有完成|甲", "操作没有完成|乙"]);
  });

  it("forgets everything after more than 50 texts, so a repeat shows again", () => {
    const { show, shown } = toaster();
    for (let i = 0; i < 51; i++) show(`失败 ${i}`);
    show("失败 50");
    expect(shown).toHaveLength(52);
  });

  it.each([[""], ["   "], [new Error("  ")]])("a blank failure %j reads 发生了未知错误", (failure) => {
    const { show, shown } = toaster();
    show(failure);
    expect(shown).toEqual(["操作没有完成|发生了未知错误"]);
  });
});

describe("web view context menu", () => {
  const make = (html: string) => {
    const host = document.createElement("div");
    host.innerHTML = html;
    document.body.append(host);
    return host.firstElementChild as HTMLElement;
  };
  it.each([
    ['<input type="text">', true],
    ['<input type="search">', true],
    ["<input>", true],
    ["<textarea></textarea>", true],
    ['<div contenteditable="true"></div>', true],
    ['<input type="checkbox">', false],
    ['<input type="range">', false],
    ["<button>x</button>", false],
    ['<img alt="">', false],
    ["<p>text</p>", false],
  ])("%s lets the menu through: %s", (html, through) => {
    expect(letContextMenuThrough(make(html))).toBe(through);
  });

  it("lets it through inside the rich-text area and blocks non-elements", () => {
    const area = make('<div data-rich-text-area><p><b>bold</b></p></div>');
    expect(letContextMenuThrough(area.querySelector("b"))).toBe(true);
    expect(letContextMenuThrough(document)).toBe(false);
  });
});

describe("shared contexts", () => {
  it.each([
    [50, 112],
    [500, 168],
    [140.6, 141],
    [Number.NaN, 140],
    [Infinity, 140],
    ["150", 140],
  ])("clampSidebarWidth(%s) is %s", (x, expected) => {
    expect(clampSidebarWidth(x)).toBe(expected);
  });

  it("useActiveEditor outside its provider fails with its message", () => {
    const spy = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => renderHook(() => useActiveEditor())).toThrow("useActiveEditor must be used within ActiveEditorProvider");
    spy.mockRestore();
  });

  it("other contexts give their defaults outside their providers", () => {
    const { result } = renderHook(() => ({ nav: useNavigation(), words: useWordCount(), trigger: useSettingsTrigger() }));
    expect(result.current.nav.activeItem).toBeNull();
    expect(result.current.words.wordCount).toBe(0);
    expect(() => result.current.trigger.openSettings("general")).not.toThrow();
  });

  it("navigateToEntity does nothing before a handler registers, then reaches the latest one", () => {
    const seen: string[] = [];
    let api: ReturnType<typeof useEntityNavigate> | null = null;
    function Probe() {
      api = useEntityNavigate();
      return null;
    }
    render(
      <EntityNavigateProvider>
        <Probe />
      </EntityNavigateProvider>,
    );
    expect(() => api!.navigateToEntity("c1", "character")).not.toThrow();
    api!.setNavigateHandler((id, kind) => seen.push(`old ${kind}:${id}`));
    api!.setNavigateHandler((id, kind) => seen.push(`${kind}:${id}`));
    api!.navigateToEntity("e1", "event");
    expect(seen).toEqual(["event:e1"]);
  });
});
