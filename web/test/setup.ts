import "@testing-library/jest-dom/vitest";
import "fake-indexeddb/auto";
import { cleanup } from "@testing-library/react";
import { afterEach } from "vitest";
import { setBridgeForTests } from "../shell/bridge";
import { installDomShims } from "./domShims";
import { installMatchMedia } from "./matchMedia";

installDomShims();
installMatchMedia();

afterEach(() => {
  cleanup();
  setBridgeForTests(null);
  localStorage.clear();
  installMatchMedia();
});
