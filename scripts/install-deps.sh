#!/usr/bin/env bash
# Installs the system packages a task needs, by set:
#   build    what building and running the program needs (make, make run,
#            make install)
#   package  what making and checking the Debian package needs (make package)
#   test     what the test suites, the checks of CI, the sanitizer, fuzz and
#            benchmark builds and the developer tools need (make test, CI);
#            it includes the other two sets, since the tests check the
#            installed program and its package
# Usage: scripts/install-deps.sh [build|package|test]...   (default: build)
# Safe to run again: packages already present are skipped, and nothing is
# fetched when everything is there. LENTIVA_SKIP_DEPS=1 skips it altogether
# (a machine prepared otherwise).
set -euo pipefail
[ -z "${LENTIVA_SKIP_DEPS:-}" ] || exit 0

BUILD=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libqt6opengl6-dev qt6-image-formats-plugins
  libalglib-dev libgif-dev libcurl4-openssl-dev
  libsdl2-dev libsndfile1-dev
  cmark-gfm
)
PACKAGE=(
  dpkg-dev lintian appstream desktop-file-utils
)
TEST=(
  ccache
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev clang-format-14 clang-tidy-14
  stress-ng cpulimit
  xvfb libxcb1-dev
  librsvg2-bin man-db universal-ctags
)

sets=("$@")
[ ${#sets[@]} -gt 0 ] || sets=(build)
PACKAGES=()
for s in "${sets[@]}"; do
  case "$s" in
  build) PACKAGES+=("${BUILD[@]}") ;;
  package) PACKAGES+=("${BUILD[@]}" "${PACKAGE[@]}") ;;
  test) PACKAGES+=("${BUILD[@]}" "${PACKAGE[@]}" "${TEST[@]}") ;;
  *)
    echo "install-deps: unknown set '$s' (build, package or test)" >&2
    exit 2
    ;;
  esac
done

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    case " ${missing[*]} " in *" $p "*) ;; *) missing+=("$p") ;; esac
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
