#!/usr/bin/env bash
# Gathers kovit-tester.exe, kovit-station.exe, kovit-production-test.exe and every DLL they
# need into a zip that runs on any 64-bit Windows: unpack, start a program. After
# tools/windows/build.sh.
#   tools/windows/bundle.sh [BUILD_DIR]   -> BUILD_DIR/kovit-tester-windows-x64.zip
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-$root/build-win}")
qt="$build/qt6.4.2-mingw64"
stage="$build/bundle/kovit-tester"
rm -rf "$build/bundle"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/translations"

cp "$build/ui/kovit-tester.exe" "$build/apps/production-test/kovit-production-test.exe" \
  "$build/apps/station/kovit-station.exe" "$stage/"
for module in Core Gui Widgets Sql PrintSupport; do cp "$qt/bin/Qt6$module.dll" "$stage/"; done
# The station's store: SQLite, built into Qt's driver; the line's store: PostgreSQL, through
# libpq and OpenSSL (TLS to the line's server).
mkdir -p "$stage/sqldrivers"
cp "$qt/plugins/sqldrivers/qsqlite.dll" "$qt/plugins/sqldrivers/qsqlpsql.dll" "$stage/sqldrivers/"
for dll in libpq.dll libssl-3-x64.dll libcrypto-3-x64.dll; do cp "$qt/bin/$dll" "$stage/"; done
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
# Qt's own texts in Russian, as on Linux.
cp /usr/share/qt6/translations/qtbase_ru.qm "$stage/translations/"
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  cp "$(x86_64-w64-mingw32-g++-posix -print-file-name=$dll)" "$stage/"
done
find "$stage" \( -name '*.exe' -o -name '*.dll' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +

# What a Windows user reads: a README, the manuals as HTML from the man pages' own sources,
# and the licences, Qt's LGPL with the notice it asks for. Text files with Windows' line ends.
# The pages name the windows' Russian buttons in UTF-8: mandoc keeps them (as character
# references), where groff's HTML device has no Cyrillic glyphs and drops them.
mkdir -p "$stage/manual" "$stage/licences"
for program in kovit-tester kovit-station kovit-production-test; do
  mandoc -K utf-8 -T html "$root/packaging/man/$program.1" >"$stage/manual/$program.html"
done
crlf() { sed 's/$/\r/' "$1" >"$2"; }
crlf "$root/packaging/windows/README.txt" "$stage/README.txt"
crlf "$root/packaging/debian/copyright" "$stage/licences/kovit-tester.txt"
crlf "$root/packaging/windows/Qt-notice.txt" "$stage/licences/Qt.txt"
crlf /usr/share/common-licenses/LGPL-3 "$stage/licences/LGPL-3.txt"
crlf /usr/share/common-licenses/GPL-3 "$stage/licences/GPL-3.txt"
crlf "$qt/share/licenses/postgresql/COPYRIGHT" "$stage/licences/PostgreSQL.txt"
crlf "$qt/share/licenses/openssl/LICENSE.txt" "$stage/licences/OpenSSL.txt"

zip="$build/kovit-tester-windows-x64.zip"
rm -f "$zip"
(cd "$build/bundle" && cmake -E tar cf "$zip" --format=zip kovit-tester)
echo "$zip: $(du -h "$zip" | cut -f1)"
