#!/usr/bin/env bash
# Installs every system package the build, the tests and the benchmarks need.
# Safe to run again: packages already present are skipped, and nothing is
# fetched when everything is there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev clang-format-14 clang-tidy-14
  qt6-base-dev libqt6opengl6-dev qt6-image-formats-plugins
  libalglib-dev libgif-dev libcurl4-openssl-dev
  libsdl2-dev libsndfile1-dev
  stress-ng
  xvfb libxcb1-dev
  cmark-gfm librsvg2-bin man-db universal-ctags
  desktop-file-utils appstream dpkg-dev lintian
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
