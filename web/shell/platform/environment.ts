import { hasNativeBridge } from "../bridge";

// The desktop shell injects its call channel into every page it shows.
export function isDesktopShell(): boolean {
  try {
    return hasNativeBridge();
  } catch {
    return false;
  }
}

interface MobileBridge {
  isNativePlatform?: () => boolean;
}

function mobileBridge(): MobileBridge | undefined {
  if (typeof window === "undefined") return undefined;
  return (window as unknown as { Capacitor?: MobileBridge }).Capacitor;
}

export function isMobileAppShell(): boolean {
  try {
    return mobileBridge() !== undefined && !isDesktopShell();
  } catch {
    return false;
  }
}

export const isMobilePlatform = isMobileAppShell;

export function isNativePlatform(): boolean {
  try {
    return isMobileAppShell() && mobileBridge()?.isNativePlatform?.() === true;
  } catch {
    return false;
  }
}

interface NavigatorWithHints {
  userAgentData?: { platform?: string };
  platform?: string;
  userAgent?: string;
}

export function isMacOS(nav: NavigatorWithHints | undefined = typeof navigator === "undefined" ? undefined : navigator): boolean {
  try {
    if (!nav) return false;
    const hinted = nav.userAgentData?.platform;
    if (hinted) return hinted === "macOS";
    return /mac/i.test(nav.platform ?? "") || /macintosh|mac os x/i.test(nav.userAgent ?? "");
  } catch {
    return false;
  }
}

export function getChromiumVersion(userAgent: string = typeof navigator === "undefined" ? "" : navigator.userAgent): number | null {
  const match = /Chrome\/(\d+)/.exec(userAgent ?? "");
  return match ? Number(match[1]) : null;
}

export function isBelowTargetVersion(userAgent?: string): boolean {
  const version = getChromiumVersion(userAgent);
  return version !== null && version < 114;
}

// The mobile shell's haptic feedback; the desktop shell has none.
export function triggerHaptic(): void {}
