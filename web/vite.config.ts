/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { headScriptPlugin } from "./shell/theme/headScriptPlugin.ts";

// The page is served by the native host from an embedded table, so the
// output is plain static files with origin-relative links.
export default defineConfig({
  plugins: [react(), headScriptPlugin()],
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2022",
    sourcemap: false,
    chunkSizeWarningLimit: 4096,
  },
  test: {
    environment: "jsdom",
    setupFiles: ["./test/setup.ts"],
    include: ["**/*.test.ts", "**/*.test.tsx"],
    exclude: ["node_modules", "dist", "test/e2e/**"],
  },
});
