import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { installMatchMedia, setMedia } from "../../test/matchMedia";
import { useDevice } from "./useDevice";
import { useIsDarkTheme } from "./useIsDarkTheme";

describe("useDevice", () => {
  it.each([
    [[], "medium", false],
    [["(min-width: 1024px)"], "wide", false],
    [["(max-width: 767.98px)"], "compact", true],
    [["(pointer: coarse)"], "medium", true],
    [["(min-width: 1024px)", "(pointer: coarse)"], "wide", false],
  ])("media %j give layout %s and mobile shell %s", (queries, layout, mobileShell) => {
    installMatchMedia(queries);
    const { result } = renderHook(() => useDevice());
    expect(result.current.layout).toBe(layout);
    expect(result.current.isMobileShell).toBe(mobileShell);
  });

  it("follows a window narrowed below 768 px", () => {
    installMatchMedia(["(min-width: 1024px)"]);
    const { result } = renderHook(() => useDevice());
    act(() => {
      setMedia("(min-width: 1024px)", false);
      setMedia("(max-width: 767.98px)", true);
    });
    expect(result.current.layout).toBe("compact");
  });
});

describe("useIsDarkTheme", () => {
  it("follows the root element's dark class", async () => {
    document.documentElement.classList.remove("dark");
    const { result } = renderHook(() => useIsDarkTheme());
    expect(result.current).toBe(false);
    await act(async () => {
      document.documentElement.classList.add("dark");
      await Promise.resolve();
    });
    expect(result.current).toBe(true);
    document.documentElement.classList.remove("dark");
  });
});
