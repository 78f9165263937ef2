#!/usr/bin/env bash
# cpack -G DEB makes a package whose control data names the libraries (from dpkg-shlibdeps),
# the faces and Qt's translations, that installs only under /usr with the menu entry, and that
# has no maintainer scripts, so removing it cannot touch a user's book database.
set -euo pipefail
build=$1 id=$2
fail() { echo "$*" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
env -u DESTDIR cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >/dev/null
debs=("$scratch"/vantrel_*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no vantrel_*.deb"
deb=${debs[0]}

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = vantrel ] || fail "the package is named '$(field Package)'"
depends=$(field Depends)
recommends=$(field Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
# The last five are loaded on first use, so only the package's own list can name them.
for library in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libsqlite3-0 libmdb3 \
               libcups2 libpq5 libxlsxwriter4 libminizip1 libzint2.11; do
  grep -qE "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends does not name $library"
done
grep -qE '(^|, )fonts-' <<<"$depends" || fail "Depends names no Chinese face"
grep -qE '(^|, )hicolor-icon-theme( |,|$)' <<<"$depends" || fail "Depends does not name the icon theme the icons go into"
grep -qE "(^|, )qt6-translations-l10n( |,|$)" <<<"$depends, $recommends" || fail "Qt's translations are neither depended on nor recommended"

contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for file in ./usr/bin/Vantrel ./usr/bin/vantrel-sampledb ./usr/bin/vantrel-import ./usr/bin/vantrel-report ./usr/bin/vantrel-export ./usr/bin/vantrel-backup \
            "./usr/share/applications/$id.desktop" "./usr/share/metainfo/$id.metainfo.xml" \
            ./usr/share/doc/vantrel/copyright ./usr/share/doc/vantrel/changelog.gz; do
  grep -qxF "$file" <<<"$contents" || fail "the package does not hold $file"
done
outside=$(grep -vE '^\./(usr/.*)?$' <<<"$contents" || true)
[ -z "$outside" ] || fail "the package puts files outside /usr: $outside"
scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'preinst|postinst|prerm|postrm' || true)
[ -z "$scripts" ] || fail "the package has maintainer scripts: $scripts"
# Debian's own checker has nothing to say about the licence (the copyright file, its format).
# Debian's own checker finds no error, and nothing to say about the licence (the copyright
# file, its format).
complaints=$(lintian --tag-display-limit 0 "$deb" 2>/dev/null | grep -iE '^E: |copyright' || true)
[ -z "$complaints" ] || fail "lintian: $complaints"
echo "package $(basename "$deb") complete"
