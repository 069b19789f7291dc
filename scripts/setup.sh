#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine (run as root).
# Idempotent: packages already present are not fetched again.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev
  libsqlite3-dev sqlite3
  libcurl4-openssl-dev ca-certificates
  libasio-dev nlohmann-json3-dev
  libre2-dev libzip-dev
  libsecret-1-dev libsecret-tools gnome-keyring
  libbrotli-dev brotli uuid-dev libicu-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth openbox dbus dbus-x11 webkit2gtk-driver xdotool imagemagick
  fonts-noto-cjk
  nodejs npm
)

missing=()
for p in "${APT_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# Node and npm may come from outside Debian's packages; keep whichever is present.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ $p == nodejs || $p == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]+"${filtered[@]}"}")
fi
if ((${#missing[@]})); then
  echo "[setup] installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Interface packages: install when the lock file changed since the last install.
if [[ -f web/package.json ]]; then
  stamp=web/node_modules/.install-stamp
  if [[ ! -f $stamp || web/package-lock.json -nt $stamp || web/package.json -nt $stamp ]]; then
    echo "[setup] installing interface packages"
    (cd web && if [[ -f package-lock.json ]]; then npm ci --no-audit --no-fund; else npm install --no-audit --no-fund; fi)
    touch "$stamp"
  fi
fi
