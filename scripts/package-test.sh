#!/usr/bin/env bash
# Builds the Debian package from an existing build folder and checks it: the
# package's name, its control fields (dependencies computed from the linked
# libraries), the files it holds, its licence, its dates (the release day of
# the version, not the build's), its desktop metadata (appstreamcli, offline)
# and lintian's verdict (no errors and no warnings).
# With --install (as root), also installs it with apt, runs the installed
# program, removes it again and checks that nothing of it is left.
# Usage: scripts/package-test.sh [BUILD_DIR] [--install]
set -euo pipefail
cd "$(dirname "$0")/.."
build="build"
install=0
for a in "$@"; do
  case "$a" in
  --install) install=1 ;;
  *) build="$a" ;;
  esac
done
fail() {
  echo "package-test: FAIL: $*" >&2
  exit 1
}

version="$(sed -n 's/^set(LENTIVA_PRODUCT_VERSION "\(.*\)")$/\1/p' CMakeLists.txt)"
release="$(sed -n 's/^set(LENTIVA_RELEASE_DATE "\(.*\)")$/\1/p' CMakeLists.txt)"
pages="$(sed -n 's/^LENTIVA_PAGES_URL:STRING=//p' "$build/CMakeCache.txt")"
id="$(sed -n 's/^set(LENTIVA_APP_ID "\(.*\)")$/\1/p' CMakeLists.txt)"
arch="$(dpkg --print-architecture)"
deb="$build/lentiva_${version}_${arch}.deb"
rm -f "$deb"
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || {
  cat "$build/cpack.log" >&2
  fail "cpack"
}
[ -f "$deb" ] || fail "no $deb"
echo "package-test: built $deb"

info="$(dpkg-deb --info "$deb")"
for field in "Package: lentiva" "Version: $version" "Architecture: $arch" "Section: utils"; do
  grep -qF "$field" <<<"$info" || fail "control has no '$field'"
done
# A home page only where the sources are published.
if [ -n "$pages" ]; then
  grep -qF "Homepage: ${pages}README.md" <<<"$info" || fail "control has no home page ${pages}README.md"
elif grep -q "Homepage:" <<<"$info"; then
  fail "control names a home page, but no public address is configured"
fi
depends="$(dpkg-deb --field "$deb" Depends)"
for lib in libc6 libqt6widgets6 libqt6gui6 libqt6core6 libstdc++6; do
  grep -q "$lib" <<<"$depends" || fail "Depends misses $lib: $depends"
done

# Loaded only when needed, so the computed dependencies cannot name them.
recommends="$(dpkg-deb --field "$deb" Recommends)"
for lib in libcurl4 libsdl2-2.0-0 libsndfile1 libalglib3.19; do
  grep -q "$lib" <<<"$recommends" || fail "Recommends misses $lib: $recommends"
done

contents="$(dpkg-deb --contents "$deb" | awk '{print $6}')"
for f in ./usr/bin/lentiva \
  "./usr/share/applications/$id.desktop" \
  "./usr/share/metainfo/$id.metainfo.xml" \
  ./usr/share/man/man1/lentiva.1.gz \
  "./usr/share/icons/hicolor/scalable/apps/$id.svg" \
  "./usr/share/icons/hicolor/48x48/apps/$id.png" \
  ./usr/share/lentiva/Graphics/Icons/Lentiva.svg \
  ./usr/share/lentiva/ReadMe/index.html \
  ./usr/share/lentiva/ReadMe/docs/main-window.png \
  ./usr/share/doc/lentiva/copyright \
  ./usr/share/doc/lentiva/changelog.gz; do
  grep -qxF "$f" <<<"$contents" || fail "the package lacks $f"
done
if grep -v '^\./usr/' <<<"$contents" | grep -qv '^\./$'; then
  fail "files outside /usr: $(grep -v '^\./usr/' <<<"$contents")"
fi

# The licence, the dates and the metadata, from the package's own files.
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb --extract "$deb" "$unpacked"
doc="$unpacked/usr/share/doc/lentiva"
grep -qx "License: MIT" "$doc/copyright" || fail "the copyright file states no MIT licence"
grep -q "^Copyright: [0-9]" "$doc/copyright" || fail "the copyright file has no copyright notice"
day="$(LC_ALL=C date -u -d "$release" '+%a, %d %b %Y')"
zcat "$doc/changelog.gz" | grep -qF "  $day 00:00:00 +0000" ||
  fail "the changelog is not dated $day: $(zcat "$doc/changelog.gz" | tail -1)"
metainfo="$unpacked/usr/share/metainfo/$id.metainfo.xml"
grep -qF "<release version=\"$version\" date=\"$release\"/>" "$metainfo" ||
  fail "the metadata's release is not $version of $release"
grep -qF "<project_license>MIT</project_license>" "$metainfo" || fail "the metadata states no licence"
appstreamcli validate --no-net "$metainfo" >"$build/appstream.log" 2>&1 || {
  cat "$build/appstream.log"
  fail "appstreamcli validate"
}

# Errors and warnings fail the check.
lintian --tag-display-limit 0 --fail-on error,warning "$deb" >"$build/lintian.log" 2>&1 || {
  cat "$build/lintian.log"
  fail "lintian reports errors or warnings"
}
cat "$build/lintian.log"
if grep -q '^[EW]: ' "$build/lintian.log"; then
  fail "lintian reports errors or warnings"
fi

if [ "$install" -eq 1 ]; then
  [ "$(id -u)" -eq 0 ] || fail "--install needs root"
  apt-get install -y -qq "./$deb" >/dev/null
  files="$(dpkg -L lentiva)"
  home="$(mktemp -d)"
  mkdir -p "$home/.config/Mirtola/Lentiva" "$home/run"
  chmod 700 "$home/run"
  # No automatic update check: there may be no network.
  printf '\xef\xbb\xbf[Global Options]\r\nAutomaticallyCheckForUpdate=0\r\n' \
    >"$home/.config/Mirtola/Lentiva/Lentiva.ini"
  out="$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    XDG_RUNTIME_DIR="$home/run" timeout 60 lentiva -run -Duration=0.5 -Log=Debug 2>&1)" ||
    fail "the installed program failed: $out"
  grep -qF "Graphics /usr/share/lentiva/Graphics/" "$home/.config/Mirtola/Lentiva/Log/Lentiva.log" ||
    fail "the installed program does not use /usr/share/lentiva"
  rm -rf "$home"
  apt-get remove --purge -y -qq lentiva >/dev/null
  left=""
  # Folders such as /usr/share stay, as they belong to others too.
  while read -r f; do
    if [ -e "$f" ] && [ ! -d "$f" ]; then left="$left $f"; fi
  done <<<"$files"
  [ ! -e /usr/share/lentiva ] || left="$left /usr/share/lentiva"
  [ -z "$left" ] || fail "left after removal:$left"
  echo "package-test: installed with apt, ran, removed without leftovers"
fi
echo "package-test: passed"
