#!/usr/bin/env bash
# Builds the interface into web/dist and stamps it for the asset embedding.
set -euo pipefail
cd "$(dirname "$0")/../web"
npx tsc -b
npx vite build --logLevel warn
touch dist/.build-stamp
