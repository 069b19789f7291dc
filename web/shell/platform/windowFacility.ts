import { invoke, listen, type EventHandler, type Unlisten } from "../bridge";

// The window controls of the desktop shell.
const call = (operation: string) => invoke<null>(`plugin:window|${operation}`);

export const minimizeWindow = () => call("minimize");
export const toggleMaximizeWindow = () => call("toggle_maximize");
export const internalToggleMaximizeWindow = () => call("internal_toggle_maximize");
export const closeWindow = () => call("close");
export const destroyWindow = () => call("destroy");
export const startDraggingWindow = () => call("start_dragging");
export const isWindowMaximized = () => invoke<boolean>("plugin:window|is_maximized");

export interface WindowSize {
  width: number;
  height: number;
}

export interface DragDropPayload {
  type: "enter" | "over" | "drop" | "leave";
  paths?: string[];
  position?: { x: number; y: number };
}

export const onWindowResized = (handler: EventHandler<WindowSize>): Unlisten => listen("window://resize", handler);
// A handler that calls `preventDefault()` keeps the window open.
export const onCloseRequested = (handler: EventHandler<null>): Unlisten => listen("window://close-requested", handler);
export const onDragDrop = (handler: EventHandler<DragDropPayload>): Unlisten => listen("window://drag-drop", handler);
