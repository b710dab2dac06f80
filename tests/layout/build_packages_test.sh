#!/usr/bin/env bash
# The one package list against what the CMake files look for and what the scripts install.
# Usage: build_packages_test.sh SOURCE_DIR
set -euo pipefail
src=$1
list="$src/dist/build-packages"
status=0

# Every package, library, header and pkg-config module the CMake files look for is provided by a
# package of the group "build" (configuring with the default options needs all of them).
provided=$(awk '!/^#/ && NF { build = 0; for (i = 2; i <= NF; i++) { if ($i == "build") build = 1;
                  if (build && $i ~ /^cmake:/) print substr($i, 7) } }' "$list")
sought=$(find "$src" -path "$src/build*" -prune -o \( -name CMakeLists.txt -o -name '*.cmake' \) -print |
  xargs sed -n -E \
    -e 's/.*find_package\(([A-Za-z0-9_]+).*/\1/p' \
    -e 's/.*find_(path|library)\([A-Za-z0-9_]+ ([A-Za-z0-9_.+-]+).*/\2/p' \
    -e 's/.*pkg_check_modules\([A-Za-z0-9_]+( (REQUIRED|QUIET|IMPORTED_TARGET))* ([A-Za-z0-9_.+-]+).*/\3/p' |
  sort -u)
[ -n "$sought" ] || { echo "found no find_package in the CMake files"; exit 1; }
for name in $sought; do
  grep -qxF "$name" <<<"$provided" || { echo "the CMake files look for $name; no build package provides it"; status=1; }
done

# The scripts install only through dist/install-packages: none keeps a list of its own.
for script in run test package .ci/run .ci/package; do
  grep -q 'dist/install-packages' "$src/$script" || { echo "$script does not install from the list"; status=1; }
  if grep -qE 'no-install-recommends|packages=\(' "$src/$script"; then
    echo "$script keeps its own package list"; status=1
  fi
done

# With apt-get and dpkg-query stubbed (nothing installed), install-packages asks apt-get for
# exactly the listed packages of the groups given.
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT
printf '#!/bin/sh\nexit 1\n' >"$stubs/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' >"$stubs/sudo"
printf '#!/bin/sh\n[ "$1" = install ] && shift 4 && echo "$@" >>"%s/asked"\nexit 0\n' "$stubs" >"$stubs/apt-get"
chmod +x "$stubs"/*
for groups in "build" "build test" "build package" "ci"; do
  rm -f "$stubs/asked"
  PATH="$stubs:$PATH" APT_GET="$stubs/apt-get" "$src/dist/install-packages" $groups >/dev/null
  asked=$(tr ' ' '\n' <"$stubs/asked" | sort)
  expected=$(for g in $groups; do
    awk -v g="$g" '!/^#/ && NF { for (i = 2; i <= NF && $i !~ /^cmake:/; i++) if ($i == g) print $1 }' "$list"
  done | sort -u)
  [ "$asked" = "$expected" ] || { echo "groups '$groups': asked for"; echo "$asked"; echo "expected"; echo "$expected"; status=1; }
done
exit $status
