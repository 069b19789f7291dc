import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { ListShell, useInHeaderSurface } from "./ListShell";

function Where({ name }: { name: string }) {
  return <span>{`${name}:${useInHeaderSurface()}`}</span>;
}

const frame = () => new Promise((r) => requestAnimationFrame(() => r(null)));

describe("ListShell", () => {
  it("shades its header only while scrolled beyond 2 px, and tells the header where it is", async () => {
    render(
      <ListShell header={() => <Where name="header" />}>
        <Where name="body" />
      </ListShell>,
    );
    expect(screen.getByText("header:true")).toBeInTheDocument();
    expect(screen.getByText("body:false")).toBeInTheDocument();
    const scroller = document.querySelector(".pv-list-shell-scroll") as HTMLElement;
    const shade = document.querySelector(".pv-list-shell-shade") as HTMLElement;
    expect(shade.dataset.shaded).toBe("false");
    scroller.scrollTop = 40;
    fireEvent.scroll(scroller);
    await act(frame);
    expect(shade.dataset.shaded).toBe("true");
    scroller.scrollTop = 2;
    fireEvent.scroll(scroller);
    await act(frame);
    expect(shade.dataset.shaded).toBe("false");
  });
});
