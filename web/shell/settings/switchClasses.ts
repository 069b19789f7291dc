// The on/off switch look shared by settings toggles.
export const SWITCH_CLASSES = { base: "pv-switch", on: "pv-switch-on", off: "pv-switch-off" } as const;
export const SWITCH_DOT = "pv-switch-dot";
