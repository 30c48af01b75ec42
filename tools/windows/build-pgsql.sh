#!/usr/bin/env bash
# Builds what the Windows programs need to reach the line's PostgreSQL over TLS
# (pgsql-mingw64.tar.zst: OpenSSL 3.0's libssl-3-x64.dll and libcrypto-3-x64.dll, libpq.dll from
# postgresql-15, and Qt's QPSQL driver built against the Qt for Windows) from Debian 12's own
# source packages with Debian's mingw-w64 cross compiler, for a machine that has no prebuilt
# archive at hand. Then: KOVIT_PGSQL_MINGW=WORKDIR/pgsql-mingw64.tar.zst tools/windows/build.sh.
#   tools/windows/build-pgsql.sh WORKDIR [QT_ARCHIVE]   (as root on Debian 12; about 5 minutes)
# QT_ARCHIVE: the Qt for Windows (default: KOVIT_QT_MINGW, else ../shared/qt6-mingw's); PG_SRC_VERSION
# and OPENSSL_SRC_VERSION name the Debian source versions tried first (else the newest available).
set -euo pipefail
self=$(realpath "$0")
root=$(cd "$(dirname "$self")/../.." && pwd)
work=$(realpath -m "${1:?usage: build-pgsql.sh WORKDIR [QT_ARCHIVE]}")
qt_tarball=$(realpath "${2:-${KOVIT_QT_MINGW:-$root/../shared/qt6-mingw/qt6.4.2-mingw64.tar.zst}}")
pg_ver=${PG_SRC_VERSION:-15.18-0+deb12u1}
ssl_ver=${OPENSSL_SRC_VERSION:-3.0.20-1~deb12u2}
jobs=$(nproc)
host=x86_64-w64-mingw32
# Installed under a neutral prefix into a staging root, so that no path of the building machine ends up in the
# libraries or headers (OpenSSL and libpq keep their prefix as default folders, meaningless on Windows anyway).
dest="$work/dest"
prefix="$dest/pgsql"
mkdir -p "$work" && cd "$work"

export DEBIAN_FRONTEND=noninteractive
# Installs only what is missing (never upgrades what is there).
missing=()
for p in g++-mingw-w64-x86-64-posix cmake ninja-build qt6-base-dev qt6-base-dev-tools dpkg-dev zstd perl make; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Source packages through a private deb-src list, leaving the system's apt settings alone.
mkdir -p aptsrc/lists/partial
sed -n 's/^deb /deb-src /p' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null > aptsrc/sources.list || true
for f in /etc/apt/sources.list.d/*.sources; do
  [ -e "$f" ] && grep -q '^Types: deb$' "$f" || continue   # binary lists only; deb-src ones would be duplicates
  sed 's/^Types: deb$/Types: deb-src/' "$f" > "aptsrc/$(basename "$f")"
done
opts=(-o Dir::Etc::SourceList="$work/aptsrc/sources.list" -o Dir::Etc::SourceParts="$work/aptsrc"
      -o Dir::State::Lists="$work/aptsrc/lists")
apt-get "${opts[@]}" update
mkdir -p src
getsrc() { # package version
  (cd src && { apt-get "${opts[@]}" source "$1=$2" || apt-get "${opts[@]}" source "$1"; })
}
[ -d "$(ls -d src/openssl-3.*/ 2>/dev/null | head -1)" ] || getsrc openssl "$ssl_ver"
[ -d "$(ls -d src/postgresql-15-*/ 2>/dev/null | head -1)" ] || getsrc postgresql-15 "$pg_ver"
[ -d "$(ls -d src/qt6-base-*/ 2>/dev/null | head -1)" ] || (cd src && apt-get "${opts[@]}" source qt6-base)
sslsrc=$(ls -d "$work"/src/openssl-3.*/ | head -1); sslsrc=${sslsrc%/}
pgsrc=$(ls -d "$work"/src/postgresql-15-*/ | head -1); pgsrc=${pgsrc%/}
qtsrc=$(ls -d "$work"/src/qt6-base-*/ | head -1); qtsrc=${qtsrc%/}

# The prebuilt Qt for mingw.
rm -rf qt && mkdir -p qt && tar -C qt --zstd -xf "$qt_tarball"
qtdir=$(ls -d "$work"/qt/qt6*-mingw64 | head -1)

cat > toolchain.cmake <<'TC'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
TC

rm -rf "$dest"

# 1. OpenSSL -> prefix/bin/libcrypto-3-x64.dll, libssl-3-x64.dll, prefix/lib/lib{crypto,ssl}.dll.a
(cd "$sslsrc"
 [ -f Makefile ] && make distclean >/dev/null 2>&1 || true
 ./Configure mingw64 --cross-compile-prefix=$host- CC=gcc-posix shared no-tests \
   --prefix=/pgsql --libdir=lib --openssldir=/pgsql/ssl
 make -j"$jobs"
 make install_sw DESTDIR="$dest")

# 2. libpq -> prefix/bin/libpq.dll, prefix/lib/libpq.a (import library), prefix/include
(cd "$pgsrc"
 [ -f GNUmakefile ] && make distclean >/dev/null 2>&1 || true
 ./configure --host=$host CC=$host-gcc-posix --with-openssl --without-readline --without-zlib --without-icu \
   --without-llvm --without-gssapi --without-ldap --without-pam --disable-nls --prefix=/pgsql \
   CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib"
 make -C src/include -j"$jobs"
 make -C src/common -j"$jobs"
 make -C src/port -j"$jobs"
 make -C src/interfaces/libpq -j"$jobs"
 make -C src/include install DESTDIR="$dest"
 make -C src/interfaces/libpq install DESTDIR="$dest")

# 3. Qt's QPSQL plugin, built alone against the prebuilt Qt
rm -rf build-psql
cmake -S "$qtsrc/src/plugins/sqldrivers" -B build-psql -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$qtdir" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_INSTALL_PREFIX="$work/psql-install" \
  -DFEATURE_sql_psql=ON -DFEATURE_sql_sqlite=OFF -DFEATURE_sql_odbc=OFF -DFEATURE_sql_mysql=OFF \
  -DFEATURE_sql_oci=OFF -DFEATURE_sql_db2=OFF -DFEATURE_sql_ibase=OFF \
  -DPostgreSQL_INCLUDE_DIR="$prefix/include" -DPostgreSQL_LIBRARY="$prefix/lib/libpq.a"
cmake --build build-psql -j"$jobs"
plugin=$(find build-psql -name qsqlpsql.dll | head -1)

# Package, laid out like the Qt tree.
stage="$work/stage"
rm -rf "$stage" && mkdir -p "$stage"/{bin,lib,include,plugins/sqldrivers,share/licenses/postgresql,share/licenses/openssl}
cp "$prefix"/bin/libpq.dll "$prefix"/bin/libssl-3-x64.dll "$prefix"/bin/libcrypto-3-x64.dll "$stage/bin/"
cp "$prefix"/lib/libpq.a "$prefix"/lib/libssl.dll.a "$prefix"/lib/libcrypto.dll.a "$stage/lib/"
cp "$plugin" "$stage/plugins/sqldrivers/"
# libpq's client headers (and the pg_config*.h / postgres_ext.h they pull in); the server headers are left out.
(cd "$prefix/include" && cp libpq-fe.h postgres_ext.h pg_config*.h libpq-events.h "$stage/include/")
# pg_config.h records configure's arguments, the staging folder among them: keep only the options.
sed -i "s|-I$prefix/include|-I/pgsql/include|; s|-L$prefix/lib|-L/pgsql/lib|" "$stage/include/pg_config.h"
mkdir -p "$stage/include/libpq" && cp "$prefix/include/libpq/libpq-fs.h" "$stage/include/libpq/"
$host-strip --strip-unneeded "$stage"/bin/*.dll "$stage"/plugins/sqldrivers/*.dll
cp "$pgsrc/COPYRIGHT" "$stage/share/licenses/postgresql/COPYRIGHT"
cp "$sslsrc/LICENSE.txt" "$stage/share/licenses/openssl/LICENSE.txt"
mkdir -p "$stage/share/pgsql-mingw" && cp "$self" "$stage/share/pgsql-mingw/build-pgsql.sh"
tar -C "$stage" --zstd -cf "$work/pgsql-mingw64.tar.zst" bin lib include plugins share
echo "$work/pgsql-mingw64.tar.zst"
