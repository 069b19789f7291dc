// The ten paper-colour presets, each with a light and a dark palette.

export interface PaletteTokens {
  paper: string;
  paperAlt: string;
  paperCard: string;
  line: string;
  lineHover: string;
  ink: string;
  inkMuted: string;
  inkFaint: string;
  hover: string;
}

export interface ThemePreset {
  id: string;
  name: string;
  swatch: string;
  scope: "app";
  preview: { paper: string; ink: string };
  tokens: { light: PaletteTokens; dark: PaletteTokens };
}

// Token name → CSS custom property, in palette order.
export const PALETTE_VARIABLES: ReadonlyArray<readonly [keyof PaletteTokens, string]> = [
  ["paper", "--pv-paper"],
  ["paperAlt", "--pv-paper-alt"],
  ["paperCard", "--pv-paper-card"],
  ["line", "--pv-line"],
  ["lineHover", "--pv-line-hover"],
  ["ink", "--pv-ink"],
  ["inkMuted", "--pv-ink-muted"],
  ["inkFaint", "--pv-ink-faint"],
  ["hover", "--pv-hover"],
];

// The hover wash is the palette's own ink at a low alpha, in "rgba(r, g, b, a)" form.
export function hoverFromInk(ink: string, alpha: number): string {
  const hex = ink.replace("#", "");
  const r = parseInt(hex.slice(0, 2), 16);
  const g = parseInt(hex.slice(2, 4), 16);
  const b = parseInt(hex.slice(4, 6), 16);
  return `rgba(${r}, ${g}, ${b}, ${alpha})`;
}

type Eight = [string, string, string, string, string, string, string, string];

function palette(c: Eight, alpha: number): PaletteTokens {
  const [paper, paperAlt, paperCard, line, lineHover, ink, inkMuted, inkFaint] = c;
  return { paper, paperAlt, paperCard, line, lineHover, ink, inkMuted, inkFaint, hover: hoverFromInk(ink, alpha) };
}

function preset(id: string, name: string, swatch: string, light: Eight, dark: Eight): ThemePreset {
  return {
    id,
    name,
    swatch,
    scope: "app",
    preview: { paper: light[0], ink: light[5] },
    tokens: { light: palette(light, 0.045), dark: palette(dark, 0.06) },
  };
}

export const THEME_PRESETS: readonly ThemePreset[] = [
  preset("paper", "纸白", "#9A8F82",
    ["#FEFCF8", "#FAF7F2", "#F3EFE9", "#E7E3DC", "#D6D0C4", "#2B2B2B", "#6E6A63", "#A5A098"],
    ["#1C1B1A", "#242321", "#2D2B28", "#38352F", "#4A4642", "#E3DFD8", "#A5A098", "#6E6A63"]),
  preset("pine", "松烟", "#5F6870",
    ["#F7F9F7", "#F1F4F1", "#E8EDE8", "#DBE3DB", "#C5D1C5", "#232A26", "#5D6A63", "#97A49C"],
    ["#161B18", "#1D2420", "#25302A", "#2F3B34", "#43534A", "#DDE6E0", "#9EACA4", "#66756D"]),
  preset("celadon", "青瓷", "#6E96A0",
    ["#F6F8FA", "#EFF3F6", "#E6ECF1", "#D8E2E9", "#BFCFDA", "#222B33", "#5B6A75", "#94A2AD"],
    ["#171B1F", "#1D2328", "#242C33", "#2F3942", "#43515C", "#DFE6EB", "#9DAAB4", "#64727C"]),
  preset("vermilion", "朱砂", "#B2554C",
    ["#FBF5F4", "#F7EFEE", "#F1E6E4", "#E9DAD8", "#D8C2BF", "#2E2222", "#6E5957", "#A69390"],
    ["#1B1515", "#211A1A", "#282020", "#332929", "#473838", "#ECE1E1", "#B5A3A3", "#7E6F6F"]),
  preset("amber", "琥珀", "#B57C3A",
    ["#FCF7F1", "#F8F0E6", "#F2E8DA", "#EADCC9", "#D9C5A9", "#2F2720", "#6F5F4E", "#A69884"],
    ["#1B1713", "#211C17", "#28221C", "#332B23", "#473C2F", "#EDE4D8", "#B6A896", "#7F7463"]),
  preset("reed", "苇黄", "#A89440",
    ["#FBF8EE", "#F7F3E4", "#F1ECD8", "#E9E2C8", "#D8CFA9", "#2E2B1F", "#6E6750", "#A69E84"],
    ["#1A1813", "#201E18", "#27241C", "#322E24", "#464032", "#ECE8D8", "#B4AE96", "#7D7863"]),
  preset("moss", "苔绿", "#62854F",
    ["#F5FAF5", "#EEF6EE", "#E4F0E4", "#D6E6D6", "#BCD8BC", "#222E22", "#586C58", "#92A592"],
    ["#141B14", "#192119", "#1F281F", "#283328", "#384738", "#E1ECE1", "#A3B5A3", "#6E7F6E"]),
  preset("deep-sea", "海青", "#3F8791",
    ["#F3FAFA", "#EBF5F5", "#E0EFEF", "#D1E6E6", "#B6D6D6", "#1F2D2D", "#556B6B", "#8EA4A4"],
    ["#131B1B", "#182121", "#1E2828", "#273333", "#374747", "#E1ECEC", "#A2B5B5", "#6D7F7F"]),
  preset("indigo", "靛蓝", "#5069A8",
    ["#F4F7FC", "#ECF1F9", "#E2E9F4", "#D4DDEF", "#B9C6E2", "#202636", "#576079", "#9099AE"],
    ["#15181F", "#1A1E27", "#20252F", "#292F3B", "#3A4252", "#E2E7F1", "#A5AEC2", "#707A8D"]),
  preset("violet", "紫苑", "#84639F",
    ["#F8F4FB", "#F2EDF8", "#EBE3F3", "#DFD4EC", "#CABADF", "#282133", "#625776", "#9B90AC"],
    ["#17141F", "#1D1927", "#241F2F", "#2D273B", "#3F3752", "#E7E1F1", "#ADA3C2", "#776F8D"]),
];

export function getThemePreset(id: unknown): ThemePreset {
  return THEME_PRESETS.find((p) => p.id === id) ?? THEME_PRESETS[0];
}

export function normalizeThemePreset(value: unknown): string {
  return typeof value === "string" && THEME_PRESETS.some((p) => p.id === value) ? value : "paper";
}
