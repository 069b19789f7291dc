import { describe, expect, it } from "vitest";
import { adjustContextMenuPosition, adjustSubMenuPosition, adjustSuggestionPosition } from "./placement";

const view = { width: 1200, height: 800 };
const rect = (left: number, top: number, width: number, height: number) => ({ left, top, right: left + width, bottom: top + height });

describe("placement helpers", () => {
  it.each([
    ["room everywhere", 100, 100, { x: 100, y: 100 }],
    ["4 px from the right edge flips left", 1196, 100, { x: 1036, y: 100 }],
    ["near the bottom opens above", 100, 780, { x: 100, y: 580 }],
    ["bottom-right corner flips both", 1190, 790, { x: 1030, y: 590 }],
    ["negative pointer held at 8", -20, 3, { x: 8, y: 8 }],
  ])("context menu: %s", (_, x, y, expected) => {
    expect(adjustContextMenuPosition(x, y, 160, 200, view)).toEqual(expected);
  });

  it("a menu larger than the window never starts above or left of 8 px", () => {
    expect(adjustContextMenuPosition(50, 50, 2000, 2000, view)).toEqual({ x: 8, y: 8 });
  });

  it.each([
    ["opens to the right", rect(100, 100, 160, 28), { x: 264, y: 100, left: 164, top: 0 }],
    ["flips to the left at the right edge", rect(1000, 100, 160, 28), { x: 856, y: 100, left: -144, top: 0 }],
    ["held at 8 when neither side fits", rect(60, 100, 1100, 28), { x: 8, y: 100, left: -52, top: 0 }],
    ["moved up at the bottom", rect(100, 700, 160, 28), { x: 264, y: 592, left: 164, top: -108 }],
  ])("submenu: %s", (_, trigger, expected) => {
    expect(adjustSubMenuPosition(trigger, 140, 200, view)).toEqual(expected);
  });

  it.each([
    ["below the anchor", rect(100, 100, 200, 32), 200, { x: 100, y: 136 }],
    ["moved left at the right edge", rect(1100, 100, 200, 32), 200, { x: 892, y: 136 }],
    ["above the anchor near the bottom", rect(100, 700, 200, 32), 200, { x: 100, y: 496 }],
    ["to the bottom when above does not fit", rect(100, 150, 200, 32), 700, { x: 100, y: 92 }],
  ])("suggestions: %s", (_, anchor, height, expected) => {
    expect(adjustSuggestionPosition(anchor, 300, height, view)).toEqual(expected);
  });
});
