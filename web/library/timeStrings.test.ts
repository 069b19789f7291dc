import { describe, expect, it } from "vitest";
import { assembleTime, normalizeTime, normalizeTimeValue, parseTime, sanitizeTimePart, sanitizeTimeString } from "./timeStrings";

describe("time strings", () => {
  it.each([
    ["1203-4", "1203-04"],
    ["5", "0005"],
    ["-5", "-0005"],
    [" 1203-04-31 ", "1203-04-31"],
    ["1203-02-31", "1203-02-31"],
    ["", ""],
    ["   ", ""],
    ["1203-13", null],
    ["1203-00", null],
    ["1203-04-32", null],
    ["1203/04", null],
    ["元年", null],
    ["1203-004", null],
  ])("normalizeTimeValue(%j) is %j", (text, expected) => {
    expect(normalizeTimeValue(text)).toBe(expected);
  });

  it.each([
    ["year", " -12a3", "-123"],
    ["year", "-", "-"],
    ["year", "abc", ""],
    ["month", "15", "12"],
    ["month", "0", "0"],
    ["month", "07", "07"],
    ["day", "4x5", "31"],
    ["day", "", ""],
  ] as const)("sanitizeTimePart(%s, %j) is %j", (part, text, expected) => {
    expect(sanitizeTimePart(part, text)).toBe(expected);
  });

  it.each([
    ["1203-", "1203-"],
    [" -12a-13-40-9", "-12-12-31"],
    ["12/3", "123"],
  ])("sanitizeTimeString(%j) is %j", (text, expected) => {
    expect(sanitizeTimeString(text)).toBe(expected);
  });

  it.each([
    ["-", "4", "5", ""],
    ["1203", "", "15", "1203"],
    ["1203", "0", "3", "1203"],
    ["-12", "13", "40", "-12-12-31"],
    ["1203", "4", "", "1203-04"],
  ])("assembleTime(%j, %j, %j) is %j", (y, m, d, expected) => {
    expect(assembleTime(y, m, d)).toBe(expected);
  });

  it("splits and keys times for sorting", () => {
    expect(parseTime("-12-04")).toEqual({ year: "-12", month: "04", day: "" });
    expect(normalizeTime("1203")).toBe("1203-00-00");
    expect(normalizeTime("-5-1-2")).toBe("-0005-01-02");
    expect(normalizeTime("")).toBe("");
    expect(normalizeTime("1203") < normalizeTime("1203-01")).toBe(true);
  });
});
