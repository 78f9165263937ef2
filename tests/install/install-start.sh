#!/usr/bin/env bash
# The installed programs as a user runs them, from a folder of their own: vantrel-sampledb makes
# the database at the mapped path and vantrel-report prints it; Vantrel starts offscreen and on
# an X display, and its browse window paints the first book in Chinese faces with Qt's Chinese
# texts, named after its menu entry. Nothing is written beside the programs or in their folder.
set -euo pipefail
prefix=$1 plugins=$2 id=$3 cpack_config=$4
fail() { echo "$*" >&2; exit 1; }
command -v xvfb-run >/dev/null || fail "xvfb-run is missing (package xvfb; scripts/setup installs it)"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 0700 "$scratch/runtime"
mkdir "$scratch/data" "$scratch/home" "$scratch/cwd"
export HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime"
# Only the defaults: no database setting or configuration of the user running the tests.
unset XDG_CONFIG_HOME XDG_CACHE_HOME VANTREL_DATABASE
cd "$scratch/cwd"
before=$(cd "$prefix" && find . -printf '%P %s %T@\n' | LC_ALL=C sort)

QT_QPA_PLATFORM=offscreen "$prefix/bin/vantrel-sampledb" >/dev/null
database="$XDG_DATA_HOME/Vantrel/E/VB/wssdk97.mdb"
[ -f "$database" ] || fail "vantrel-sampledb made no database at $database"

"$prefix/bin/vantrel-report" --pdf "$scratch/report.pdf" 2>/dev/null || fail "the installed vantrel-report failed"
[ "$(head -c 5 "$scratch/report.pdf")" = "%PDF-" ] || fail "the installed vantrel-report wrote no PDF"

# The first book by the key order the navigator moves in, read from the file itself.
first=$(sqlite3 -separator $'\t' "file:$database?mode=ro" \
  'SELECT 图书号, 图书名称, 图书封面, 作者, 出版社, 图书定价, 图书类别 FROM 图书记录表 ORDER BY rowid LIMIT 1')
IFS=$'\t' read -r number title cover author publisher price category <<<"$first"
[ -n "$number" ] || fail "the sample database has no book"

# Runs the installed Vantrel with the probe loaded (the remaining arguments are the way to run
# it) and checks what its browse window showed.
shows_first_book() {
  local report="$scratch/report-$1"
  shift
  env QT_PLUGIN_PATH="$plugins" QT_QPA_GENERIC_PLUGINS=vantrelfirstbook VANTREL_PROBE_REPORT="$report" \
    timeout 60 "$@" "$prefix/bin/Vantrel" || fail "the installed Vantrel ended with status $?"
  [ -f "$report" ] || fail "the installed Vantrel never reported its browse window"
  cat "$report"
  shown() { sed -n "s/^$1=//p" "$report"; }
  [ "$(shown visible)" = 1 ] || fail "the browse window is not visible"
  [ "$(shown desktop)" = "$id" ] || fail "the program's desktop file name is '$(shown desktop)', not $id"
  [ -f "$prefix/share/applications/$(shown desktop).desktop" ] || fail "no installed menu entry matches the window"
  local face
  for face in faceSong faceKai faceInterface; do
    [ "$(shown ${face}Chinese)" = 1 ] || fail "$face '$(shown $face)' has no Chinese characters"
  done
  [ "$(shown qtbaseOK)" = "确定" ] || fail "Qt's own texts are not Chinese: OK is '$(shown qtbaseOK)'"
  local pair box value
  for pair in "Text1:$number" "Text2:$title" "Text3:$cover" "Text4:$author" "Text5:$publisher" "Text6:$price" "Text7:$category"; do
    box=${pair%%:*} value=${pair#*:}
    [ "$(shown "$box")" = "$value" ] || fail "$box shows '$(shown "$box")', the first book has '$value'"
  done
}

shows_first_book offscreen env QT_QPA_PLATFORM=offscreen
# What only printing, a server, sheets or labels need is loaded when they are first used, so
# start-up on a book file never maps it (nor what it pulls in).
mapped=$(sed -n 's/^libraries=//p' "$scratch/report-offscreen")
[ -n "$mapped" ] || fail "the probe listed no library"
for library in libcups libpq libxlsxwriter libminizip libcrypto libzint libQt6PrintSupport; do
  ! grep -qE "(^| )$library\.so" <<<"$mapped" || fail "start-up mapped $library: $mapped"
done
# On a display the window also carries the installed icon, found through the icon theme.
shows_first_book x11 xvfb-run -a env QT_QPA_PLATFORM=xcb XDG_DATA_DIRS="$prefix/share:/usr/share"
[ "$(sed -n 's/^icon=//p' "$scratch/report-x11")" = 1 ] || fail "on X11 the window has no icon from the install tree"

# Each face drawn comes from a package the Debian package depends on or recommends, so the
# package brings the faces the program looks for.
named=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_\(DEPENDS\|RECOMMENDS\) "\(.*\)")$/\2/p' "$cpack_config" | tr ',|' '\n\n' | awk '{print $1}')
for face in faceSong faceKai faceInterface; do
  family=$(sed -n "s/^$face=//p" "$scratch/report-offscreen")
  file=$(fc-match --format '%{file}' "$family")
  package=$(dpkg -S "$file" | head -n1 | cut -d: -f1)
  grep -qxF "$package" <<<"$named" || fail "$face '$family' ($file) comes from $package, which the package does not name"
done

after=$(cd "$prefix" && find . -printf '%P %s %T@\n' | LC_ALL=C sort)
[ "$before" = "$after" ] || fail "running the programs changed the install tree: $(diff <(echo "$before") <(echo "$after"))"
[ -z "$(ls -A "$scratch/cwd")" ] || fail "the programs left files in their working folder: $(ls -A "$scratch/cwd")"
echo "installed Vantrel shows the first book"
