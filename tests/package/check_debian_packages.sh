#!/usr/bin/env bash
# Builds the Debian packages of a configured and built Norvex build folder with cpack and checks
# them: each holds its files and its copyright file and changelog, the packages depend on each
# other as they should (the calculator on the run-time library in a shared build, never on
# libnorvex-dev), nothing in them keeps debug symbols, lintian (when installed) finds no error and
# no warning that an override with a reason does not explain, and the files unpacked together
# work: the program runs, its manual page renders, and the example consumer builds against the
# library with find_package.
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

# Whether the Depends field of a package names the package $2.
depends_on() {
  local names
  names=$(dpkg-deb -f "$1" Depends | sed 's/[,|]/\n/g' | awk '{print $1}')
  grep -qxF "$2" <<<"$names"
}

# Debian names the run-time package of a shared library after its SONAME (libnorvex.so.0.1 is in
# libnorvex0.1); a static build has none.
if grep -qiE '^BUILD_SHARED_LIBS:[A-Z]*=(ON|1|TRUE|YES|Y)$' "$BUILD/CMakeCache.txt"; then
  SONAME=$(readelf -d "$BUILD/engine/libnorvex.so" | sed -n 's/.*SONAME.*\[\(.*\)\].*/\1/p')
  [ -n "$SONAME" ] || fail "the shared library has no SONAME"
  RUNTIME=$(sed -E 's/([0-9])\.so\./\1-/; s/\.so(\.|$)//; y/_/-/' <<<"$SONAME" | tr '[:upper:]' '[:lower:]')
else
  RUNTIME=
  [ -z "$(find "$WORK/out" -maxdepth 1 -name 'libnorvex[0-9]*.deb')" ] ||
    fail "a static build made a run-time library package"
fi

LIBRARY_DEB=$(package_file libnorvex-dev)
PROGRAM_DEB=$(package_file norvex)
DEBS=("$LIBRARY_DEB" "$PROGRAM_DEB")
expect_files "$LIBRARY_DEB" 'include/norvex/norvex\.h' 'lib/.*cmake/Norvex/NorvexConfig\.cmake' \
  'lib/.*cmake/Norvex/NorvexTargets\.cmake' 'lib/.*pkgconfig/norvex\.pc'
expect_files "$PROGRAM_DEB" 'bin/norvex' 'share/man/man1/norvex\.1\.gz'
depends_on "$PROGRAM_DEB" libedit2 || fail "norvex does not depend on libedit2"
! depends_on "$PROGRAM_DEB" libnorvex-dev || fail "norvex depends on libnorvex-dev"
if [ -n "$RUNTIME" ]; then
  RUNTIME_DEB=$(package_file "$RUNTIME")
  DEBS+=("$RUNTIME_DEB")
  expect_files "$RUNTIME_DEB" "lib/(.*/)?${SONAME//./\\.}" 'lib/(.*/)?libnorvex\.so\.[0-9]+\.[0-9]+\.[0-9]+'
  expect_files "$LIBRARY_DEB" 'lib/(.*/)?libnorvex\.so'
  [[ "$(dpkg-deb -c "$LIBRARY_DEB" | awk '{print $6}')" != *libnorvex.so.* ]] ||
    fail "libnorvex-dev holds the shared library itself"
  depends_on "$PROGRAM_DEB" "$RUNTIME" || fail "norvex does not depend on $RUNTIME"
  depends_on "$LIBRARY_DEB" "$RUNTIME" || fail "libnorvex-dev does not depend on $RUNTIME"
  [ "$(dpkg-deb -I "$RUNTIME_DEB" triggers)" = 'activate-noawait ldconfig' ] ||
    fail "$RUNTIME does not activate the ldconfig trigger"
else
  expect_files "$LIBRARY_DEB" 'lib/(.*/)?libnorvex\.a'
  [[ "$(dpkg-deb -f "$PROGRAM_DEB" Depends)" != *libnorvex* ]] ||
    fail "the calculator of a static build depends on a libnorvex package"
fi

# Every package: its own summary, its copyright file in the machine-readable format, its
# changelog naming its version, and no debug symbols.
VERSION=$(dpkg-deb -f "$PROGRAM_DEB" Version)
declare -A SUMMARIES=()
for deb in "${DEBS[@]}"; do
  package=$(dpkg-deb -f "$deb" Package)
  summary=$(dpkg-deb -f "$deb" Description | sed -n 1p)
  [ -z "${SUMMARIES[$summary]:-}" ] || fail "$package has the summary of ${SUMMARIES[$summary]}: $summary"
  SUMMARIES[$summary]=$package
  root=$WORK/each/$package
  mkdir -p "$root"
  dpkg-deb -x "$deb" "$root"
  docs=$root/usr/share/doc/$package
  head -n 1 "$docs/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$package: the copyright file is not in the machine-readable format"
  grep -qx 'License: Expat' "$docs/copyright" || fail "$package: the copyright file names no Expat licence"
  grep -qF 'Permission is hereby granted, free of charge' "$docs/copyright" ||
    fail "$package: the copyright file lacks the licence text"
  [[ "$(gzip -dc "$docs/changelog.gz" | sed -n 1p)" == "norvex ($VERSION) "* ]] ||
    fail "$package: the newest changelog entry is not of version $VERSION (cmake/debian/changelog.in)"
  while IFS= read -r -d '' file; do
    [[ "$(file -b "$file")" != ELF*"not stripped"* ]] || fail "$package: ${file#"$root"} is not stripped"
  done < <(find "$root" -type f -print0)
  while IFS= read -r -d '' file; do
    [[ "$(readelf -S "$file")" != *.debug_* ]] || fail "$package: ${file#"$root"} keeps its debug information"
  done < <(find "$root" -name '*.a' -print0)
  # An override hides a tag only with a reason: a comment above it.
  overrides=$root/usr/share/lintian/overrides/$package
  if [ -f "$overrides" ]; then
    awk '/^#/ { reason = 1; next } /^[[:space:]]*$/ { reason = 0; next } !reason { bad = 1 } END { exit bad }' \
      "$overrides" || fail "$package: a lintian override has no comment above it"
  fi
done
echo "packages: $(dpkg-deb -f "$PROGRAM_DEB" Package) depends on: $(dpkg-deb -f "$PROGRAM_DEB" Depends)"

if command -v lintian >/dev/null; then
  for deb in "${DEBS[@]}"; do
    # lintian warns when run as root, which is no finding of the package's.
    if ! lintian --fail-on error,warning "$deb" >"$WORK/lintian.log" 2>&1 ||
      grep -qE '^[EW]: |(unused|mismatched)-override' "$WORK/lintian.log"; then
      cat "$WORK/lintian.log"
      fail "lintian: $(basename "$deb") has errors, warnings or overrides that no longer apply"
    fi
  done
  echo "packages: lintian finds no error and no warning in ${#DEBS[@]} packages"
else
  echo "packages: lintian is not installed, so the packages' Debian form is not checked"
fi

ROOT=$WORK/root
for deb in "${DEBS[@]}"; do dpkg-deb -x "$deb" "$ROOT"; done
[ "$("$ROOT/usr/bin/norvex" '2*3')" = "2 * 3 = 6" ] || fail "the unpacked program does not compute"
man -l "$ROOT/usr/share/man/man1/norvex.1.gz" 2>&1 | grep -q 'EXIT STATUS' || fail "the manual page does not render"

cmake -S "$SOURCE/examples/consumer" -B "$WORK/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$ROOT/usr" \
  >"$WORK/consumer.log" 2>&1 && cmake --build "$WORK/consumer" >>"$WORK/consumer.log" 2>&1 ||
  { cat "$WORK/consumer.log"; fail "the consumer does not build against the unpacked library"; }
[ "$("$WORK/consumer/consumer")" = "2 * sin (pi / 4) + 3 = 4.4142135623731" ] ||
  fail "the consumer built against the unpacked library computes wrong"
echo "packages: unpacked, the program runs, its manual page renders, the consumer builds and runs"
