// The one module that touches the native bridge. The host injects
// `window.__PLUMVALE__` into the app's top frame before any page script runs;
// tests install their own implementation with `setBridgeForTests`.

import type { CommandName } from "./commands";

// `preventDefault` is present on cancellable events such as a close request.
export interface ShellEvent<T = unknown> {
  event: string;
  payload: T;
  preventDefault?: () => void;
}
export type EventHandler<T = unknown> = (event: ShellEvent<T>) => void;
export type Unlisten = () => void;

export interface Bridge {
  invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  listen<T = unknown>(event: string, handler: EventHandler<T>): Unlisten;
}

declare global {
  interface Window {
    __PLUMVALE__?: Bridge;
  }
}

let override: Bridge | null = null;

export function setBridgeForTests(bridge: Bridge | null): void {
  override = bridge;
}

function current(): Bridge {
  const bridge = override ?? (typeof window !== "undefined" ? window.__PLUMVALE__ : undefined);
  if (!bridge) throw new Error("desktop shell bridge is not available");
  return bridge;
}

export function hasNativeBridge(): boolean {
  return override !== null || (typeof window !== "undefined" && window.__PLUMVALE__ !== undefined);
}

// A native command, or a shell facility operation ("plugin:<facility>|<operation>").
export type InvokeName = CommandName | `plugin:${string}|${string}`;

// Calls a native command; rejects with the command's message string.
export function invoke<T = unknown>(cmd: InvokeName, args: Record<string, unknown> = {}): Promise<T> {
  return current().invoke<T>(cmd, args);
}

// Subscribes to a native event; returns the function that unsubscribes.
export function listen<T = unknown>(event: string, handler: EventHandler<T>): Unlisten {
  return current().listen<T>(event, handler);
}
