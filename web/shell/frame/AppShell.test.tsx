import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { useEffect, useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { RootLayout } from "../RootLayout";
import { useSaveStatus } from "./SaveStatusProvider";

let maximized = false;

function bridge(extra: Record<string, (args: Record<string, unknown>) => unknown> = {}): FakeBridge {
  maximized = false;
  return installFakeBridge({
    "plugin:window|is_maximized": () => maximized,
    "plugin:window|toggle_maximize": () => {
      maximized = !maximized;
      return null;
    },
    "plugin:window|minimize": () => {
      throw new Error("no window manager");
    },
    ...extra,
  });
}

function DirtyForm({ dirty }: { dirty: boolean }) {
  const { reportDirty } = useSaveStatus();
  useEffect(() => reportDirty(dirty), [dirty, reportDirty]);
  return null;
}

function ControlledInput() {
  const [value, setValue] = useState("hello world");
  return <input aria-label="名字" value={value} onChange={(e) => setValue(e.target.value)} />;
}

function openMenu(name: string) {
  const trigger = screen.getByText(name, { selector: "[data-menu-trigger]" });
  fireEvent.pointerDown(trigger, { button: 0, ctrlKey: false, pointerType: "mouse" });
  return trigger;
}

describe("application frame", () => {
  afterEach(() => vi.useRealTimers());

  it("shows the frame with the world name, the menus and the status bar", async () => {
    bridge();
    render(<RootLayout>{null}</RootLayout>);
    expect(screen.getByText("Plumvale", { selector: "button" })).toHaveAttribute("title", "编辑世界信息");
    for (const m of ["文件", "编辑", "视图", "关于"]) expect(screen.getByText(m, { selector: "[data-menu-trigger]" })).toBeInTheDocument();
    expect(document.querySelector("[data-menubar]")).toHaveAttribute("data-drag-region");
    const status = document.querySelector("[data-statusbar]") as HTMLElement;
    expect(within(status).getByText("已保存")).toBeInTheDocument();
    expect(status).toHaveTextContent("字数：0");
    expect(document.getElementById("overlay-root")).toBeInTheDocument();
  });

  it("the maximise button follows the window through resize notices; failures are ignored", async () => {
    const b = bridge();
    render(<RootLayout>{null}</RootLayout>);
    const button = await screen.findByRole("button", { name: "最大化" });
    fireEvent.click(button);
    await waitFor(() => expect(b.calls.some((c) => c.cmd === "plugin:window|toggle_maximize")).toBe(true));
    act(() => {
      b.emit("window://resize", { width: 1600, height: 1200 });
    });
    expect(await screen.findByRole("button", { name: "还原" })).toBeInTheDocument();
    maximized = false;
    act(() => {
      b.emit("window://resize", { width: 1200, height: 800 });
    });
    expect(await screen.findByRole("button", { name: "最大化" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "最小化" }));
    fireEvent.click(screen.getByRole("button", { name: "关闭" }));
    await waitFor(() => expect(b.calls.map((c) => c.cmd)).toContain("plugin:window|close"));
  });

  // Toasts live in one store for the page, so the case that must show none runs first.
  it.each([
    ["dirty", true, false],
    ["idle", false, true],
  ])("Ctrl+S with the status %s (dirty=%s)", async (_, dirty, shown) => {
    bridge();
    render(
      <RootLayout>
        <DirtyForm dirty={dirty} />
      </RootLayout>,
    );
    const event = new KeyboardEvent("keydown", { key: "s", ctrlKey: true, cancelable: true });
    act(() => {
      window.dispatchEvent(event);
    });
    expect(event.defaultPrevented).toBe(true);
    if (shown) {
      expect(await screen.findByText("没有需要保存的改动")).toBeInTheDocument();
      expect(screen.getByText("笔记与章节是自动保存的")).toBeInTheDocument();
    } else {
      await act(() => new Promise((r) => setTimeout(r, 20)));
      expect(screen.queryByText("没有需要保存的改动")).toBeNull();
      expect(within(document.querySelector("[data-statusbar]") as HTMLElement).getByText("未保存")).toBeInTheDocument();
    }
  });

  it.each([["s"], ["k"], ["f"]])("Ctrl+Alt+%s does nothing at the frame", (key) => {
    bridge();
    render(<RootLayout>{null}</RootLayout>);
    const event = new KeyboardEvent("keydown", { key, ctrlKey: true, altKey: true, cancelable: true });
    window.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(false);
  });

  it("Ctrl+F never reaches the web view's find bar", () => {
    bridge();
    render(<RootLayout>{null}</RootLayout>);
    const event = new KeyboardEvent("keydown", { key: "f", ctrlKey: true, cancelable: true });
    window.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
  });

  it("resting on another menu's trigger switches menus after 10 ms", async () => {
    bridge();
    render(<RootLayout>{null}</RootLayout>);
    const triggers = [...document.querySelectorAll<HTMLElement>("[data-menu-trigger]")];
    triggers.forEach((t, i) => {
      t.getBoundingClientRect = () => ({ left: 100 + i * 50, right: 140 + i * 50, top: 0, bottom: 32, width: 40, height: 32, x: 100 + i * 50, y: 0, toJSON: () => ({}) });
    });
    openMenu("文件");
    expect(await screen.findByText("保存")).toBeInTheDocument();
    vi.useFakeTimers();
    // Its own trigger changes nothing.
    fireEvent.mouseMove(document, { clientX: 110, clientY: 10 });
    act(() => vi.advanceTimersByTime(20));
    expect(screen.getByText("保存")).toBeInTheDocument();
    fireEvent.mouseMove(document, { clientX: 210, clientY: 10 });
    act(() => vi.advanceTimersByTime(9));
    expect(screen.queryByText("隐藏侧边栏")).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    vi.useRealTimers();
    expect(await screen.findByText("隐藏侧边栏")).toBeInTheDocument();
    await waitFor(() => expect(screen.queryByText("保存")).toBeNull());
  });

  it("the View menu hides the sidebar and the File menu shows unbuilt folder items disabled", async () => {
    bridge();
    render(<RootLayout>{null}</RootLayout>);
    expect(document.querySelector("[data-sidebar]")).toBeInTheDocument();
    openMenu("视图");
    fireEvent.click(await screen.findByText("隐藏侧边栏"));
    await waitFor(() => expect(document.querySelector("[data-sidebar]")).toBeNull());
    expect(document.querySelector("[data-statusbar]")).toBeInTheDocument();
    openMenu("文件");
    expect(await screen.findByText("还没有选择文件夹")).toHaveAttribute("data-disabled");
    expect(screen.getByText("打开本地文件夹…")).toHaveAttribute("data-disabled");
    expect(screen.getByText("导出中心...")).toHaveAttribute("data-disabled");
    expect(screen.queryByText("最近打开")).toBeNull();
  });

  it("the world-name button opens the settings; the general tab changes the theme live", async () => {
    bridge();
    render(<RootLayout>{null}</RootLayout>);
    fireEvent.click(screen.getByText("Plumvale", { selector: "button" }));
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByRole("tab", { name: "世界" })).toHaveAttribute("data-state", "active");
    fireEvent.mouseDown(within(dialog).getByRole("tab", { name: "个性化" }), { button: 0 });
    fireEvent.click(within(dialog).getByLabelText("夜间模式"));
    expect(document.documentElement.classList.contains("dark")).toBe(true);
    fireEvent.click(within(dialog).getByText("主题"));
    fireEvent.click(within(dialog).getByLabelText("海青"));
    expect(document.documentElement.dataset.palette).toBe("deep-sea");
    expect(document.documentElement.style.getPropertyValue("--pv-paper")).toBe("#131B1B");
    fireEvent.click(within(dialog).getByText("关闭"));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });
});

describe("text-field menu", () => {
  it("pastes over the selection of a controlled input and its owner sees the change", async () => {
    bridge();
    Object.defineProperty(navigator, "clipboard", { value: { readText: () => Promise.resolve("there") }, configurable: true });
    try {
      render(
        <RootLayout>
          <ControlledInput />
        </RootLayout>,
      );
      const input = screen.getByLabelText("名字") as HTMLInputElement;
      input.setSelectionRange(6, 11);
      fireEvent.contextMenu(input, { clientX: 1190, clientY: 20 });
      const menu = await screen.findByRole("menu", { name: "文本菜单" });
      fireEvent.click(within(menu).getByText("粘贴"));
      await waitFor(() => expect(input.value).toBe("hello there"));
      expect(input.selectionStart).toBe(11);
    } finally {
      delete (navigator as unknown as { clipboard?: unknown }).clipboard;
    }
  });

  it("an unreadable clipboard suggests the keyboard; a checkbox gets no menu", async () => {
    bridge();
    render(
      <RootLayout>
        <ControlledInput />
        <input type="checkbox" aria-label="勾选" />
      </RootLayout>,
    );
    const box = fireEvent.contextMenu(screen.getByLabelText("勾选"));
    expect(box).toBe(false);
    expect(screen.queryByRole("menu", { name: "文本菜单" })).toBeNull();
    fireEvent.contextMenu(screen.getByLabelText("名字"));
    fireEvent.click(within(await screen.findByRole("menu", { name: "文本菜单" })).getByText("粘贴"));
    expect(await screen.findByText("读不到剪贴板")).toBeInTheDocument();
    expect(screen.getByText("可以直接用 Ctrl+V 粘贴")).toBeInTheDocument();
    expect((screen.getByLabelText("名字") as HTMLInputElement).value).toBe("hello world");
  });
});
