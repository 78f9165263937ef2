#!/usr/bin/env bash
# The installed menu entry, AppStream file and manual pages pass their validators, point at
# files that exist, and the manual pages cover every option the tools accept.
set -euo pipefail
prefix=$1 id=$2
fail() { echo "$*" >&2; exit 1; }

desktop="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
desktop-file-validate "$desktop"
appstreamcli validate --no-net "$metainfo"

key() { sed -n "s/^$1=//p" "$desktop" | head -n1; }
[ -x "$prefix/bin/$(key Exec)" ] || fail "Exec=$(key Exec) is not an installed program"
[ -e "$prefix/share/icons/hicolor/scalable/apps/$(key Icon).svg" ] || fail "Icon=$(key Icon) is not an installed icon"
grep -q '^Name\[zh_CN\]=' "$desktop" || fail "the menu entry has no Chinese name"
grep -q '^Comment\[zh_CN\]=' "$desktop" || fail "the menu entry has no Chinese comment"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" \
  || fail "the AppStream file does not launch $id.desktop"

export LC_ALL=C.UTF-8 MANWIDTH=200
for lang in "" zh_CN/; do
  for page in Vantrel vantrel-import vantrel-report vantrel-sampledb vantrel-export vantrel-backup; do
    file="$prefix/share/man/${lang}man1/$page.1.gz"
    warnings=$(man --warnings -l "$file" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$file: $warnings"
  done
done
for tool in vantrel-import vantrel-report vantrel-sampledb vantrel-export vantrel-backup; do
  options=$("$prefix/bin/$tool" --help 2>&1 | grep -o -- '--[a-z][a-z-]*' | sort -u)
  [ -n "$options" ] || fail "$tool --help names no options"
  for lang in "" zh_CN/; do
    text=$(man -l "$prefix/share/man/${lang}man1/$tool.1.gz" 2>/dev/null)
    for option in $options; do
      grep -qF -- "$option" <<<"$text" || fail "${lang}$tool.1 does not describe $option"
    done
  done
done
echo "menu entry, AppStream file and manual pages valid"
