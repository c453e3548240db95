#!/bin/sh
# Installs a release build into a staging folder and checks what it lays out, then builds the
# Debian package and checks its fields, its contents and the packaged program. $1 is the build
# folder (configured with Qt, in release mode).
set -eu
build=$(cd "$1" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
id=org.velmora.Velmora
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
ok() { echo "ok   $*"; }

# What an installation holds, as paths under the prefix.
expected=$(cat <<LIST
bin/velmora
share/applications/$id.desktop
share/doc/velmora/LICENSE
share/doc/velmora/README.md
share/doc/velmora/copyright
share/icons/hicolor/128x128/apps/$id.png
share/icons/hicolor/16x16/apps/$id.png
share/icons/hicolor/22x22/apps/$id.png
share/icons/hicolor/24x24/apps/$id.png
share/icons/hicolor/256x256/apps/$id.png
share/icons/hicolor/32x32/apps/$id.png
share/icons/hicolor/48x48/apps/$id.png
share/icons/hicolor/64x64/apps/$id.png
share/icons/hicolor/scalable/apps/$id.svg
share/man/man1/velmora.1.gz
share/metainfo/$id.metainfo.xml
LIST
)

staging="$build/staging"
rm -rf "$staging"
DESTDIR="$staging" cmake --install "$build" --prefix /usr >/dev/null
files=$(cd "$staging/usr" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$files" = "$(printf '%s\n' "$expected" | LC_ALL=C sort)" ] && ok "installed files" ||
  { fail "installed files:"; printf '%s\n' "$files"; }

report=$(desktop-file-validate "$staging/usr/share/applications/$id.desktop" 2>&1 || true)
if printf '%s' "$report" | grep -Eq 'error|warning'; then fail "desktop entry: $report"; else ok "desktop entry"; fi
appstreamcli validate-tree --no-net "$staging" >/dev/null 2>&1 && ok "AppStream metainfo" ||
  { fail "AppStream metainfo:"; appstreamcli validate-tree --no-net "$staging" || true; }
report=$(zcat "$staging/usr/share/man/man1/velmora.1.gz" | groff -man -ww -z -Tutf8 2>&1)
[ -z "$report" ] && ok "manual page" || fail "manual page: $report"

# One version everywhere: the manual page, the metainfo, the program.
zcat "$staging/usr/share/man/man1/velmora.1.gz" | grep -q "^\.TH VELMORA 1 .*\"Velmora $version\"" &&
  ok "manual page version" || fail "manual page version is not $version"
grep -q "<release version=\"$version\"" "$staging/usr/share/metainfo/$id.metainfo.xml" &&
  ok "metainfo version" || fail "metainfo version is not $version"

rm -f "$build"/velmora_*.deb
(cd "$build" && cpack -G DEB >"$build/cpack.log" 2>&1) || { cat "$build/cpack.log"; exit 1; }
deb="$build/velmora_${version}_amd64.deb"
[ -f "$deb" ] && ok "package $(basename "$deb")" || { fail "no package $deb"; exit 1; }
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = velmora ] && [ "$(field Version)" = "$version" ] &&
  [ "$(field Section)" = editors ] && [ -n "$(field Maintainer)" ] &&
  [ -n "$(field Description)" ] && ok "package fields" || fail "package fields: $(dpkg-deb -f "$deb")"
depends=$(field Depends)
names=$(printf '%s\n' "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//')
missing=
for needed in fonts-liberation libc6 libstdc++6 libpcre2-8-0 libqt6core6 libqt6gui6 libqt6widgets6; do
  printf '%s\n' "$names" | grep -qxF "$needed" || missing="$missing $needed"
done
[ -z "$missing" ] && ok "package dependencies: $depends" || fail "Depends lacks$missing: $depends"
contents=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | LC_ALL=C sort)
[ "$contents" = "$(printf '%s\n' "$expected" | LC_ALL=C sort)" ] && ok "package contents" ||
  { fail "package contents:"; printf '%s\n' "$contents"; }

unpacked="$build/unpacked"
rm -rf "$unpacked"
dpkg-deb -x "$deb" "$unpacked"
answer=$(env -u DISPLAY -u WAYLAND_DISPLAY "$unpacked/usr/bin/velmora" --version)
[ "$answer" = "velmora $version" ] && ok "packaged velmora --version: $answer" ||
  fail "packaged velmora --version said '$answer'"

[ "$failures" -eq 0 ] || { echo "$failures packaging checks failed"; exit 1; }
