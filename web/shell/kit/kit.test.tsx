import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { Toaster } from "../providers/Toaster";
import { ContextMenu } from "./ContextMenu";
import { DeleteButton } from "./DeleteButton";
import { Dialog, DialogContent, DialogTitle } from "./Dialog";
import { FilterSelect } from "./FilterSelect";

describe("DeleteButton", () => {
  it("asks first; a failing delete shows no toast and no check mark", async () => {
    const onDelete = vi.fn().mockRejectedValue(new Error("nope"));
    render(
      <>
        <DeleteButton onDelete={onDelete} />
        <Toaster />
      </>,
    );
    fireEvent.click(screen.getByRole("button", { name: "删除" }));
    expect(await screen.findByText("确认删除")).toBeInTheDocument();
    expect(screen.getByText("删除后将移至回收站，可在回收站里恢复。")).toBeInTheDocument();
    const action = screen.getAllByRole("button", { name: "删除" }).find((b) => b.closest("[data-slot='alert-dialog-content']"))!;
    fireEvent.click(action);
    await waitFor(() => expect(onDelete).toHaveBeenCalled());
    await act(() => new Promise((r) => setTimeout(r, 10)));
    expect(screen.queryByText("已移至回收站")).toBeNull();
    expect(document.querySelector(".pv-delete-done")).toBeNull();
  });

  it("a successful delete shows the check mark for 1.5 s and the toast", async () => {
    const onClick = vi.fn();
    render(
      <div onClick={onClick}>
        <DeleteButton onDelete={() => Promise.resolve()} />
        <Toaster />
      </div>,
    );
    fireEvent.click(screen.getByRole("button", { name: "删除" }));
    const action = (await screen.findAllByRole("button", { name: "删除" })).find((b) => b.closest("[data-slot='alert-dialog-content']"))!;
    fireEvent.click(action);
    expect(await screen.findByText("已移至回收站")).toBeInTheDocument();
    expect(document.querySelector(".pv-delete-done")).not.toBeNull();
    expect(onClick).not.toHaveBeenCalled();
  });
});

describe("FilterSelect", () => {
  function Select({ initial }: { initial: string }) {
    const [value, setValue] = useState(initial);
    return (
      <FilterSelect
        value={value}
        onChange={setValue}
        fallbackLabel="全部"
        options={[
          { value: "a", label: "角色" },
          { value: "b", label: "国家" },
        ]}
      />
    );
  }

  it("shows the fallback label when no option matches, and the chosen label after a choice", () => {
    render(<Select initial="zzz" />);
    const trigger = screen.getByRole("button", { name: "全部" });
    fireEvent.click(trigger);
    fireEvent.click(screen.getByRole("option", { name: "国家" }));
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(screen.getByRole("button", { name: "国家" })).toBeInTheDocument();
  });

  it("a second click or a press outside closes the panel", () => {
    render(<Select initial="a" />);
    const trigger = screen.getByRole("button", { name: "角色" });
    fireEvent.click(trigger);
    fireEvent.click(trigger);
    expect(screen.queryByRole("listbox")).toBeNull();
    fireEvent.click(trigger);
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole("listbox")).toBeNull();
  });
});

describe("Dialog", () => {
  it("without the close button Escape still closes it", async () => {
    function D() {
      const [open, setOpen] = useState(true);
      return (
        <Dialog open={open} onOpenChange={setOpen}>
          <DialogContent showCloseButton={false} aria-describedby={undefined}>
            <DialogTitle>标题</DialogTitle>
          </DialogContent>
        </Dialog>
      );
    }
    render(<D />);
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "关闭" })).toBeNull();
    fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" });
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });
});

describe("ContextMenu", () => {
  it("opens at the pointer, chooses an item, and never offers a disabled one", async () => {
    const chosen: string[] = [];
    render(
      <ContextMenu
        items={[
          { label: "复制", onClick: () => chosen.push("copy"), shortcut: "Ctrl+C" },
          { label: "删除", disabled: true, onClick: () => chosen.push("delete") },
          { label: "", separator: true },
          { label: "更多", children: [{ label: "导出", onClick: () => chosen.push("export") }] },
        ]}
      >
        <p>区域</p>
      </ContextMenu>,
    );
    const event = fireEvent.contextMenu(screen.getByText("区域"), { clientX: 40, clientY: 50 });
    expect(event).toBe(false);
    const menu = await screen.findByRole("menu");
    expect(menu.style.left).toBe("40px");
    expect(menu.style.top).toBe("50px");
    expect(screen.getByRole("menuitem", { name: /删除/ })).toBeDisabled();
    fireEvent.mouseEnter(screen.getByRole("menuitem", { name: /更多/ }).parentElement!);
    fireEvent.click(await screen.findByRole("menuitem", { name: "导出" }));
    expect(chosen).toEqual(["export"]);
    await waitFor(() => expect(screen.queryByRole("menu")).toBeNull());
  });
});
