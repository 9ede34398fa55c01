#!/usr/bin/env bash
# Builds the Debian packages of a configured and built Norvex build folder with cpack and checks
# them: each holds its files, the calculator names its dependencies, and the files unpacked
# together work: the program runs, its manual page renders, and the example consumer builds
# against the library with find_package.
set -euo pipefail

BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d /tmp/norvex-debs.XXXXXX)
trap 'rm -rf "$WORK"' EXIT

fail() {
  echo "packages: $*" >&2
  exit 1
}

(cd "$WORK" && cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/out" >"$WORK/cpack.log" 2>&1) ||
  { cat "$WORK/cpack.log"; fail "cpack failed"; }

package_file() {
  local file
  file=$(find "$WORK/out" -maxdepth 1 -name "$1_*.deb" -print -quit)
  [ -n "$file" ] || fail "no package $1 was made"
  echo "$file"
}

# Each pattern must match a file of the package.
expect_files() {
  local deb=$1 listing pattern
  shift
  listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
  for pattern in "$@"; do
    grep -qE "^\./usr/$pattern\$" <<<"$listing" || fail "$(basename "$deb") lacks /usr/$pattern"
  done
  echo "packages: $(basename "$deb") holds ${*}"
}

LIBRARY_DEB=$(package_file libnorvex-dev)
PROGRAM_DEB=$(package_file norvex)
expect_files "$LIBRARY_DEB" 'include/norvex/norvex\.h' 'lib/.*libnorvex\.(a|so\.[0-9.]+)' \
  'lib/.*cmake/Norvex/NorvexConfig\.cmake' 'lib/.*cmake/Norvex/NorvexTargets\.cmake' \
  'lib/.*pkgconfig/norvex\.pc'
expect_files "$PROGRAM_DEB" 'bin/norvex' 'share/man/man1/norvex\.1'
dpkg-deb -f "$PROGRAM_DEB" Depends | grep -q 'libedit' || fail "norvex does not depend on libedit"

ROOT=$WORK/root
dpkg-deb -x "$LIBRARY_DEB" "$ROOT"
dpkg-deb -x "$PROGRAM_DEB" "$ROOT"
[ "$("$ROOT/usr/bin/norvex" '2*3')" = "2 * 3 = 6" ] || fail "the unpacked program does not compute"
man -l "$ROOT/usr/share/man/man1/norvex.1" 2>&1 | grep -q 'EXIT STATUS' || fail "the manual page does not render"

cmake -S "$SOURCE/examples/consumer" -B "$WORK/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$ROOT/usr" \
  >"$WORK/consumer.log" 2>&1 && cmake --build "$WORK/consumer" >>"$WORK/consumer.log" 2>&1 ||
  { cat "$WORK/consumer.log"; fail "the consumer does not build against the unpacked library"; }
[ "$("$WORK/consumer/consumer")" = "2 * sin (pi / 4) + 3 = 4.4142135623731" ] ||
  fail "the consumer built against the unpacked library computes wrong"
echo "packages: unpacked, the program runs, its manual page renders, the consumer builds and runs"
