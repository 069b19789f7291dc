#!/usr/bin/env bash
# End-to-end suite: the real program (automation build) in a real X server
# (Xvfb) with a window manager, a private session bus, driven through
# WebKitWebDriver from Node's test runner.   run-e2e.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
export PLUMVALE_E2E_BINARY=${PLUMVALE_E2E_BINARY:-$PWD/$build/plumvale-automation}
[[ -x $PLUMVALE_E2E_BINARY ]] || { echo "missing $PLUMVALE_E2E_BINARY" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program's data folder and web profile live below XDG_DATA_HOME.
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
export PV_E2E_WORK=$work
shopt -s nullglob
specs=("$@")
((${#specs[@]})) || specs=(web/test/e2e/*.e2e.mjs)
((${#specs[@]})) || { echo "no end-to-end specs" >&2; exit 1; }
rel=("${specs[@]#web/}")

dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1200x24" bash -c '
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  cd web
  node --test --test-concurrency=1 --test-timeout=300000 "$@"
  rc=$?
  kill $wm 2>/dev/null
  exit $rc
' e2e "${rel[@]}"
