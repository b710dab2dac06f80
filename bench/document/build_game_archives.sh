#!/usr/bin/env bash
# Installs the Debian packages whose textures the archive benchmark uses, then runs it.
# Usage: bench/document/build_game_archives.sh [BUILD_DIR]   (default build-bench)
# The benchmark builds the archives (BZ2, Sector and Auto) on its first run, in BUILD_DIR/game-archives.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-bench}
for p in neverball-data extremetuxracer-data time; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    sudo_cmd=""; [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends neverball-data extremetuxracer-data time
    break
  fi
done
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELMORA_BENCH=ON -DPELMORA_TESTS=OFF
cmake --build "$build" --target plq bench_game_archive
"$build/bench/bench_game_archive" --plq="$build/cli/plq" --archives="$build/game-archives" \
  /usr/share/games/neverball /usr/share/games/etr
