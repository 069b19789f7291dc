import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, render, renderHook, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DATA_UPDATED_EVENT } from "./changeNotices";
import { createCharacter } from "./characterStore";
import { useCharacter, useCharacterList, useCreateCharacter } from "./entityQueries";
import { TagBadge } from "./TagBadge";
import { useTags } from "./tagHooks";
import { createTag } from "./tags";
import { resetLibrary } from "./testDb";

beforeEach(resetLibrary);
afterEach(() => vi.useRealTimers());

function wrapper({ children }: { children: ReactNode }) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return <QueryClientProvider client={client}>{children}</QueryClientProvider>;
}

describe("library hooks", () => {
  it("re-reads lists on data-updated and answers rows by id", async () => {
    await createCharacter({ name: "甲" });
    const { result } = renderHook(() => ({ list: useCharacterList(), one: useCharacter(1), none: useCharacter(null) }), { wrapper });
    await waitFor(() => expect(result.current.list.characters.map((c) => c.name)).toEqual(["甲"]));
    await waitFor(() => expect(result.current.one.character?.name).toBe("甲"));
    expect(result.current.none.character).toBeNull();
    await createCharacter({ name: "乙" });
    act(() => void window.dispatchEvent(new Event(DATA_UPDATED_EVENT)));
    await waitFor(() => expect(result.current.list.characters).toHaveLength(2));
  });

  it("announces a change after it succeeds", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const seen = vi.fn();
    window.addEventListener(DATA_UPDATED_EVENT, seen);
    const { result } = renderHook(() => useCreateCharacter(), { wrapper });
    await act(async () => void (await result.current.createCharacter({ name: "丙" })));
    await act(async () => void vi.advanceTimersByTime(300));
    expect(seen).toHaveBeenCalledTimes(1);
    window.removeEventListener(DATA_UPDATED_EVENT, seen);
  });

  it("loads tags and adds optimistically without duplicates", async () => {
    const id = await createTag({ name: "红", color: "#FF6B6B" });
    const { result } = renderHook(() => useTags());
    await waitFor(() => expect(result.current.tags.map((t) => t.id)).toEqual([id]));
    act(() => result.current.optimisticAdd({ id, name: "红", category: "", color: "" }));
    act(() => result.current.optimisticAdd({ id: 99, name: "新", category: "", color: "" }));
    expect(result.current.tags.map((t) => t.id)).toEqual([99, id]);
  });

  it("removes a tag from its badge without clicking the chip's container", async () => {
    const onRemove = vi.fn();
    const onContainer = vi.fn();
    render(<div onClick={onContainer}><TagBadge tag={{ name: "红", color: "#FF6B6B" }} onRemove={onRemove} /></div>);
    await userEvent.click(screen.getByRole("button"));
    expect(onRemove).toHaveBeenCalledTimes(1);
    expect(onContainer).not.toHaveBeenCalled();
  });
});
