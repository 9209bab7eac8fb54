#!/usr/bin/env bash
# Installs the built program with `make install` into a temporary folder
# (DESTDIR, and a prefix with a blank in it) and checks it as a desktop and a
# terminal user would meet it: the installed files, the desktop entry, the
# metadata, the manual page and the read-me page, then the installed program
# itself without a display, which must take its data from the installed
# share/lentiva folder.
# Usage: installed_program_test.sh BUILD_DIR APP_ID SOURCE_DIR
set -uo pipefail
build="$1"
id="$2"
source="$3"
root="$(mktemp -d "${TMPDIR:-/tmp}/lentiva-install-XXXXXX")"
root="$(realpath "$root")"
trap 'rm -rf "$root"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

stage="$root/stage"
prefix="/opt/My Apps"
# The build as it is configured; the packages are there, as the build is.
type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")"
if ! LENTIVA_SKIP_DEPS=1 make -C "$source" --no-print-directory install BUILD="$build" \
  BUILD_TYPE="$type" PREFIX="$prefix" DESTDIR="$stage" >"$root/install.log" 2>&1; then
  cat "$root/install.log" >&2
  echo "FAIL: make install" >&2
  exit 1
fi
p="$stage$prefix"
data="$p/share/lentiva"

for f in bin/lentiva \
  "share/applications/$id.desktop" \
  "share/metainfo/$id.metainfo.xml" \
  share/man/man1/lentiva.1.gz \
  "share/icons/hicolor/scalable/apps/$id.svg" \
  "share/icons/hicolor/16x16/apps/$id.png" \
  "share/icons/hicolor/256x256/apps/$id.png" \
  share/lentiva/Graphics/Icons/Lentiva.svg \
  share/lentiva/ReadMe/index.html \
  share/lentiva/ReadMe/docs/main-window.png \
  share/doc/lentiva/copyright; do
  [ -e "$p/$f" ] || fail "not installed: $f"
done
for d in Graphics Sounds Languages; do
  [ -d "$data/$d" ] || fail "no $d folder in $data"
done
stray="$(find "$data" \( -name '.*' -o -name '*.sh' \) -print)"
[ -z "$stray" ] || fail "generators or placeholders installed: $stray"

desktop-file-validate "$p/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$p/share/metainfo/$id.metainfo.xml" >"$root/appstream.log" 2>&1 ||
  {
    cat "$root/appstream.log" >&2
    fail "appstreamcli validate"
  }

# The manual page as lintian reads it: no warnings from the formatter, and
# every parameter, file and exit code described.
man_warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
  man --warnings -E UTF-8 -l -Tutf8 -Z "$p/share/man/man1/lentiva.1.gz" 2>&1 >/dev/null)"
[ -z "$man_warnings" ] || fail "manual page warnings: $man_warnings"
man_text="$(LC_ALL=C MANWIDTH=200 man -l "$p/share/man/man1/lentiva.1.gz" 2>/dev/null)"
for part in -run -Burn= -Threads= -Duration= -Log= -Minimized -Exit -Help --help -h --version \
  "EXIT STATUS" Lentiva.ini Lentiva.log XDG_CONFIG_HOME; do
  grep -qF -- "$part" <<<"$man_text" || fail "manual page does not mention $part"
done

# The read-me page: README.md rendered, its table and picture included.
readme="$data/ReadMe/index.html"
grep -q '<table>' "$readme" || fail "read-me page has no table"
grep -q 'src="docs/main-window.png"' "$readme" || fail "read-me page does not show the main window"

# The installed program, in private folders and without a display.
export HOME="$root/home" XDG_CONFIG_HOME="$root/home/.config" XDG_RUNTIME_DIR="$root/run"
export TMPDIR="$root/tmp"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
settings="$XDG_CONFIG_HOME/Mirtola/Lentiva"
mkdir -p "$settings" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
# No automatic update check: the test has no network.
printf '\xef\xbb\xbf[Global Options]\r\nAutomaticallyCheckForUpdate=0\r\n' >"$settings/Lentiva.ini"

# -Help lists every parameter on standard output and ends with 0.
timeout 60 "$p/bin/lentiva" -Help >"$root/help.out" 2>"$root/help.err"
code=$?
[ "$code" -eq 0 ] || fail "lentiva -Help ended with $code: $(cat "$root/help.err")"
help="$(cat "$root/help.out")"
for param in Log run Burn Threads Duration Help Minimized Exit; do
  grep -q "^-$param[[:space:]]" <<<"$help" || fail "-Help does not list $param: $help"
done

# A short run, which must find its data in the installed share/lentiva.
timeout 120 "$p/bin/lentiva" -run -Duration=1 -Log=Debug >"$root/run.out" 2>"$root/run.err"
code=$?
[ "$code" -eq 0 ] || fail "installed run ended with $code: $(cat "$root/run.err")"
grep -q '\[Running\]' "$root/run.out" || fail "no status line from the installed run"
log="$settings/Log/Lentiva.log"
for d in Graphics Sounds Languages ReadMe; do
  grep -qF "$d $data/$d/" "$log" || fail "the installed program does not use $data/$d/: $(grep 'data folders' "$log")"
done
grep -q 'Finished' "$log" || fail "the log of the installed run is not finished"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "installed program: all checks passed"
