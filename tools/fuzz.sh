#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs one: tools/fuzz.sh <name> [seconds].
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
bash tools/install-deps.sh
name="${1:?usage: tools/fuzz.sh <target> [seconds]}"
secs="${2:-60}"
build=build/fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVANE_SANITIZE=ON -DORVANE_FUZZ=ON -DORVANE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "fuzz_$name"
mkdir -p "$build/corpus/$name"
"$build/tests/fuzz/fuzz_$name" -max_total_time="$secs" "$build/corpus/$name" "tests/fuzz/corpus/$name"
