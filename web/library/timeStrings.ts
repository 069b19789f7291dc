// In-world dates as short numeric strings: [-]YYYY[-MM[-DD]].

export const TIME_FORMAT_HINT =
  "时间只收数字年月日：`1203` / `1203-04` / `1203-04-15`（负年份前加 -）；纪年名 / 月名写进正文或自建字段。";

export type TimePart = "year" | "month" | "day";

const LIMITS = { month: 12, day: 31 } as const;

export function sanitizeTimePart(part: TimePart, text: string): string {
  if (part === "year") {
    const negative = text.trimStart().startsWith("-");
    const digits = text.replace(/\D/g, "");
    if (!digits) return negative ? "-" : "";
    return (negative ? "-" : "") + digits;
  }
  const digits = text.replace(/\D/g, "");
  if (!digits) return "";
  return Number(digits) > LIMITS[part] ? String(LIMITS[part]) : digits;
}

export function sanitizeTimeString(text: string): string {
  let rest = text.trimStart();
  const negative = rest.startsWith("-");
  if (negative) rest = rest.slice(1);
  const pieces = rest.replace(/[^\d-]/g, "").split("-");
  let out = (negative ? "-" : "") + pieces[0].replace(/\D/g, "");
  if (pieces.length > 1) out += "-" + sanitizeTimePart("month", pieces[1]);
  if (pieces.length > 2) out += "-" + sanitizeTimePart("day", pieces[2]);
  return out;
}

function cappedNumber(text: string, limit: number): number | null {
  const digits = text.replace(/\D/g, "");
  if (!digits) return null;
  const n = Number(digits);
  if (n < 1) return null;
  return Math.min(n, limit);
}

const pad2 = (n: number) => String(n).padStart(2, "0");

export function assembleTime(year: string, month: string, day: string): string {
  const y = sanitizeTimePart("year", year);
  if (y === "" || y === "-") return "";
  const m = cappedNumber(month, LIMITS.month);
  if (m === null) return y;
  const d = cappedNumber(day, LIMITS.day);
  return y + "-" + pad2(m) + (d === null ? "" : "-" + pad2(d));
}

const TIME_PATTERN = /^(-?)(\d+)(?:-(\d{1,2})(?:-(\d{1,2}))?)?$/;

export function normalizeTimeValue(text: string): string | null {
  const trimmed = text.trim();
  if (trimmed === "") return "";
  const m = TIME_PATTERN.exec(trimmed);
  if (!m) return null;
  const [, sign, year, month, day] = m;
  if (month !== undefined && (Number(month) < 1 || Number(month) > 12)) return null;
  if (day !== undefined && (Number(day) < 1 || Number(day) > 31)) return null;
  let out = sign + year.padStart(4, "0");
  if (month !== undefined) out += "-" + month.padStart(2, "0");
  if (day !== undefined) out += "-" + day.padStart(2, "0");
  return out;
}

export function parseTime(value: string): { year: string; month: string; day: string } {
  const negative = value.startsWith("-");
  const pieces = (negative ? value.slice(1) : value).split("-");
  return {
    year: (negative ? "-" : "") + (pieces[0] ?? ""),
    month: pieces[1] ?? "",
    day: pieces[2] ?? "",
  };
}

export function normalizeTime(value: string): string {
  if (!value) return "";
  const { year, month, day } = parseTime(value);
  const negative = year.startsWith("-");
  const digits = year.replace(/\D/g, "");
  const y = digits ? digits.padStart(4, "0") : "";
  const m = cappedNumber(month, LIMITS.month);
  const d = cappedNumber(day, LIMITS.day);
  return (negative ? "-" : "") + y + "-" + (m === null ? "00" : pad2(m)) + "-" + (d === null ? "00" : pad2(d));
}
