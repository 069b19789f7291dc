import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { installMatchMedia } from "../../test/matchMedia";
import { DragHandle } from "./DragHandle";
import { SortableList } from "./SortableList";
import { useSortableItem } from "./useSortableItem";

function Card({ id, onCardClick }: { id: string; onCardClick: () => void }) {
  const item = useSortableItem(id);
  return (
    <div ref={item.setNodeRef} style={item.style} data-testid={`card-${id}`} data-long-press={String(item.longPress)} data-merge={String(item.mergeEnabled)} onClick={onCardClick}>
      {id}
      {!item.longPress && <DragHandle handleProps={{ attributes: item.attributes, listeners: item.listeners }} />}
    </div>
  );
}

function List({ merge, activation }: { merge?: boolean; activation?: "auto" | "handle" | "longPress" }) {
  const onCardClick = vi.fn();
  return (
    <SortableList ids={["a", "b"]} onReorder={() => {}} onMerge={merge ? () => {} : undefined} activation={activation}>
      <Card id="a" onCardClick={onCardClick} />
      <Card id="b" onCardClick={onCardClick} />
    </SortableList>
  );
}

describe("SortableList", () => {
  it.each([
    [[], "auto", "false"],
    [["(pointer: coarse)"], "auto", "true"],
    [[], "longPress", "true"],
    [["(pointer: coarse)"], "handle", "false"],
  ])("with media %j and activation %s the whole card is the handle: %s", (media, activation, longPress) => {
    installMatchMedia(media);
    render(<List activation={activation as "auto"} />);
    expect(screen.getByTestId("card-a").dataset.longPress).toBe(longPress);
  });

  it("offers merging only with onMerge", () => {
    const { unmount } = render(<List />);
    expect(screen.getByTestId("card-a").dataset.merge).toBe("false");
    unmount();
    render(<List merge />);
    expect(screen.getByTestId("card-a").dataset.merge).toBe("true");
  });

  it("the handle carries its hint and a click on it does not reach the card", () => {
    const onCardClick = vi.fn();
    render(
      <SortableList ids={["a"]} onReorder={() => {}}>
        <Card id="a" onCardClick={onCardClick} />
      </SortableList>,
    );
    const handle = screen.getByRole("button", { name: "拖动排序" });
    expect(handle).toHaveAttribute("title", "拖动排序");
    fireEvent.click(handle);
    expect(onCardClick).not.toHaveBeenCalled();
  });
});
