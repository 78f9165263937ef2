#!/usr/bin/env bash
# cmake --install puts exactly these files under the prefix: the programs, the menu entry,
# the AppStream file, the icon in every size, and a Chinese and an English manual page for each.
set -euo pipefail
build=$1 prefix=$2 id=$3

rm -rf "$prefix"
env -u DESTDIR cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(
  bin/Vantrel bin/vantrel-import bin/vantrel-report bin/vantrel-sampledb bin/vantrel-export bin/vantrel-backup
  "share/applications/$id.desktop"
  "share/metainfo/$id.metainfo.xml"
  share/doc/vantrel/copyright share/doc/vantrel/changelog.gz
  "share/icons/hicolor/scalable/apps/$id.svg"
)
for size in 16 22 24 32 48 64 128 256 512; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for page in Vantrel vantrel-import vantrel-report vantrel-sampledb vantrel-export vantrel-backup; do
  expected+=("share/man/man1/$page.1.gz" "share/man/zh_CN/man1/$page.1.gz")
done

actual=$(cd "$prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort)
wanted=$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
if [ "$actual" != "$wanted" ]; then
  echo "The install tree differs from the expected files (< expected, > installed):" >&2
  diff <(echo "$wanted") <(echo "$actual") >&2 || true
  exit 1
fi

for program in Vantrel vantrel-import vantrel-report vantrel-sampledb vantrel-export vantrel-backup; do
  [ -x "$prefix/bin/$program" ] || { echo "bin/$program is not executable" >&2; exit 1; }
done

# Each PNG is the size its folder says (width and height from the IHDR chunk).
for size in 16 22 24 32 48 64 128 256 512; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || { echo "$png is ${w}x${h}, not ${size}x${size}" >&2; exit 1; }
done
echo "install tree complete: ${#expected[@]} files"
