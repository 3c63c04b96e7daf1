#!/usr/bin/env bash
# Installs the Debian packages the project needs, and only those that are missing.
# Works as root or through sudo; runs apt-get update at most once.
set -euo pipefail

packages=(
  g++ clang libclang-rt-dev make cmake pkg-config
  libgtest-dev libgmock-dev
  libboost-dev libboost-thread-dev libboost-filesystem-dev
  libftdi1-dev
  python3
  qtbase5-dev libqt5webkit5 libqt5webkit5-dev xvfb xauth libx11-dev
)
# Node.js runs the outside FIT checker; a machine that already has node and npm keeps its own.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  echo "setup: installing ${missing[*]}"
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
echo "setup: all packages present"
