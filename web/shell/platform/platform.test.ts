import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../../test/fakeBridge";
import { readClipboardText } from "./clipboard";
import { getChromiumVersion, isBelowTargetVersion, isDesktopShell, isMacOS, isMobileAppShell, isNativePlatform } from "./environment";
import { isImeComposing } from "./ime";
import { localFileUrl } from "./localFileUrl";
import { shortcutLabel } from "./shortcutLabel";

describe("environment tests", () => {
  afterEach(() => {
    delete (window as unknown as { Capacitor?: unknown }).Capacitor;
  });

  it("the desktop shell wins over a mobile bridge object", () => {
    (window as unknown as { Capacitor: unknown }).Capacitor = { isNativePlatform: () => true };
    expect(isDesktopShell()).toBe(false);
    expect(isMobileAppShell()).toBe(true);
    installFakeBridge();
    expect(isDesktopShell()).toBe(true);
    expect(isMobileAppShell()).toBe(false);
    expect(isNativePlatform()).toBe(false);
  });

  it.each([
    [{ userAgentData: { platform: "macOS" } }, true],
    [{ userAgentData: { platform: "Windows" }, platform: "MacIntel" }, false],
    [{ platform: "MacIntel" }, true],
    [{ platform: "Win32", userAgent: "Mozilla/5.0 (Windows NT 10.0)" }, false],
    [{ platform: "", userAgent: "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15)" }, true],
    [{ platform: "Linux x86_64", userAgent: "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)" }, false],
    [undefined, false],
  ])("isMacOS(%j) is %s", (nav, expected) => {
    expect(isMacOS(nav)).toBe(expected);
  });

  it.each([
    ["Mozilla/5.0 Chrome/113.0.0.0 Safari/537.36", 113, true],
    ["Mozilla/5.0 Chrome/114.0.1 Safari/537.36", 114, false],
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)", null, false],
  ])("%s: version %s, below target %s", (ua, version, below) => {
    expect(getChromiumVersion(ua)).toBe(version);
    expect(isBelowTargetVersion(ua)).toBe(below);
  });
});

describe("small helpers", () => {
  it.each([
    ["Ctrl+S", true, "⌘S"],
    ["Ctrl+Shift+Z", true, "⌘⇧Z"],
    ["Alt + X", true, "⌥X"],
    ["Ctrl+Shift+Z", false, "Ctrl+Shift+Z"],
  ])("shortcutLabel(%s, mac=%s) is %s", (text, mac, label) => {
    expect(shortcutLabel(text, mac)).toBe(label);
  });

  it.each([
    [{ isComposing: true }, true],
    [{ keyCode: 229 }, true],
    [{ nativeEvent: { isComposing: true } }, true],
    [{ nativeEvent: { keyCode: 229 } }, true],
    [{ keyCode: 13, isComposing: false }, false],
  ])("isImeComposing(%j) is %s", (event, expected) => {
    expect(isImeComposing(event)).toBe(expected);
  });

  it.each([
    ["/home/ann/My Vault/图.png", "pvfile://localhost/home/ann/My%20Vault/%E5%9B%BE.png"],
    ["/tmp/a#b?c.png", "pvfile://localhost/tmp/a%23b%3Fc.png"],
    ["/x/100%.png", "pvfile://localhost/x/100%25.png"],
  ])("localFileUrl(%s)", (path, url) => {
    expect(localFileUrl(path)).toBe(url);
  });

  it("reads clipboard text through the web view, and answers null when refused", async () => {
    const readText = vi.fn().mockResolvedValueOnce("剪贴板").mockRejectedValueOnce(new Error("denied"));
    Object.defineProperty(navigator, "clipboard", { value: { readText }, configurable: true });
    try {
      expect(await readClipboardText()).toBe("剪贴板");
      expect(await readClipboardText()).toBeNull();
    } finally {
      delete (navigator as unknown as { clipboard?: unknown }).clipboard;
    }
  });
});
