#!/usr/bin/env bash
# The installed programs as a user runs them, from a folder of their own: vantrel-sampledb makes
# the database at the mapped path, Vantrel starts offscreen and its browse window paints the
# first book in a Chinese face with Qt's Chinese texts, and nothing is written beside either.
set -euo pipefail
prefix=$1 plugins=$2 id=$3
fail() { echo "$*" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 0700 "$scratch/runtime"
mkdir "$scratch/data" "$scratch/home" "$scratch/cwd"
export HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime"
export QT_QPA_PLATFORM=offscreen
unset XDG_CONFIG_HOME XDG_CACHE_HOME
cd "$scratch/cwd"
before=$(cd "$prefix" && find . -printf '%P %s %T@\n' | LC_ALL=C sort)

"$prefix/bin/vantrel-sampledb" >/dev/null
database="$XDG_DATA_HOME/Vantrel/E/VB/wssdk97.mdb"
[ -f "$database" ] || fail "vantrel-sampledb made no database at $database"

report="$scratch/report"
QT_PLUGIN_PATH="$plugins" QT_QPA_GENERIC_PLUGINS=vantrelfirstbook VANTREL_PROBE_REPORT="$report" \
  timeout 60 "$prefix/bin/Vantrel" || fail "the installed Vantrel ended with status $?"
[ -f "$report" ] || fail "the installed Vantrel never reported its browse window"
cat "$report"
shown() { sed -n "s/^$1=//p" "$report"; }

[ "$(shown visible)" = 1 ] || fail "the browse window is not visible"
[ "$(shown desktop)" = "$id" ] || fail "the program's desktop file name is '$(shown desktop)', not $id"
[ -f "$prefix/share/applications/$(shown desktop).desktop" ] || fail "no installed menu entry matches the window"
[ "$(shown faceChinese)" = 1 ] || fail "the boxes' face '$(shown face)' has no Chinese characters"
[ "$(shown qtbaseOK)" = "确定" ] || fail "Qt's own texts are not Chinese: OK is '$(shown qtbaseOK)'"

# The first book by the key order the navigator moves in, read from the file itself.
first=$(sqlite3 -separator $'\t' "file:$database?mode=ro" \
  'SELECT 图书号, 图书名称, 图书封面, 作者, 出版社, 图书定价, 图书类别 FROM 图书记录表 ORDER BY rowid LIMIT 1')
IFS=$'\t' read -r number title cover author publisher price category <<<"$first"
[ -n "$number" ] || fail "the sample database has no book"
for pair in "Text1:$number" "Text2:$title" "Text3:$cover" "Text4:$author" "Text5:$publisher" "Text6:$price" "Text7:$category"; do
  box=${pair%%:*} value=${pair#*:}
  [ "$(shown "$box")" = "$value" ] || fail "$box shows '$(shown "$box")', the first book has '$value'"
done

after=$(cd "$prefix" && find . -printf '%P %s %T@\n' | LC_ALL=C sort)
[ "$before" = "$after" ] || fail "running the programs changed the install tree: $(diff <(echo "$before") <(echo "$after"))"
[ -z "$(ls -A "$scratch/cwd")" ] || fail "the programs left files in their working folder: $(ls -A "$scratch/cwd")"
echo "installed Vantrel shows the first book"
