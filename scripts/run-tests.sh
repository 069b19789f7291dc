#!/usr/bin/env bash
# Runs the test suites: native (CTest), interface (Vitest) and end-to-end
# (the real program under Xvfb, driven through WebKitWebDriver).
#   run-tests.sh BUILD_DIR [native|web|e2e]...
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
suites=("$@")
((${#suites[@]})) || suites=(native web e2e)

failed=()
for suite in "${suites[@]}"; do
  echo "=== $suite tests ==="
  case $suite in
    native)
      # Window tests need a display and a session bus; each test starts its own Xvfb through xvfb-run.
      (cd "$build" && dbus-run-session -- ctest --output-on-failure -j "$(nproc)") || failed+=(native)
      ;;
    web)
      (cd web && npx vitest run) || failed+=(web)
      ;;
    e2e)
      bash scripts/run-e2e.sh "$build" || failed+=(e2e)
      ;;
    *)
      echo "unknown suite: $suite" >&2
      failed+=("$suite")
      ;;
  esac
done

if ((${#failed[@]})); then
  echo "FAILED suites: ${failed[*]}"
  exit 1
fi
echo "all suites passed: ${suites[*]}"
