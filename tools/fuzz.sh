#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs them:
#   tools/fuzz.sh <target> [seconds]   one target (default 60 seconds)
#   tools/fuzz.sh all [seconds]        every target in turn
#   tools/fuzz.sh list                 the target names
#   tools/fuzz.sh build                builds every target and runs none (CI's clang build compiles
#                                      their sources into the replay programs; the test build replays
#                                      their seeds)
# Each run starts from the seed corpus in tests/fuzz/corpus/<target>/ and keeps what it finds in
# build/fuzz/corpus/<target>/; the engine targets get the HTML dictionary tests/fuzz/engine.dict, the
# cookie store its own, tests/fuzz/cookies.dict.
# At the end of each run its coverage is printed: the instrumented points, and libFuzzer's "cov:" (edges
# reached) and "ft:" (features) with the corpus size.
# "all" builds every target in one build first, then runs them in turn. FUZZ_JOBS sets the build's
# parallel jobs (default: the number of processors); FUZZ_BUILD_DIR its folder (default build/fuzz).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
name="${1:?usage: tools/fuzz.sh <target>|all|build|list [seconds]}"
secs="${2:-60}"
targets() { sed -n 's/^ *orvane_add_fuzz_target(\([a-z0-9_]*\) .*/\1/p' tests/fuzz/*.cmake | sort -u; }
if [ "$name" = list ]; then
  targets
  exit 0
fi
bash tools/install-deps.sh
if command -v ccache >/dev/null; then
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/orvane-ccache}"
  # Paths relative to the checkout, so that clones in other folders share the cache.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
  export CCACHE_NOHASHDIR=true
fi
build="${FUZZ_BUILD_DIR:-build/fuzz}"
jobs="${FUZZ_JOBS:-$(nproc)}"
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVANE_SANITIZE=ON -DORVANE_FUZZ=ON -DORVANE_TESTS=OFF >/dev/null

build_targets() {
  local names=()
  for t in "$@"; do names+=("fuzz_$t"); done
  cmake --build "$build" -j "$jobs" --target "${names[@]}"
}

run() {
  local t="$1" args=()
  mkdir -p "$build/corpus/$t" "$build/logs"
  case "$t" in
    engine_cookies) args+=("-dict=tests/fuzz/cookies.dict") ;;
    engine_*) args+=("-dict=tests/fuzz/engine.dict") ;;
  esac
  local log="$build/logs/$t.log" status=0
  "$build/tests/fuzz/fuzz_$t" -max_total_time="$secs" -print_final_stats=1 "${args[@]}" \
    "$build/corpus/$t" "tests/fuzz/corpus/$t" 2>"$log" || status=$?
  local last points
  last="$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)"
  points="$(sed -n 's/.*(\([0-9]*\) inline 8-bit counters).*/\1/p' "$log" | head -n 1)"
  echo "fuzz_$t (${secs} s, ${points:-?} instrumented points): ${last:-no progress line; see $log}"
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log"
    echo "fuzz_$t failed (exit $status); the input is in the current folder, the log in $log"
    return "$status"
  fi
}

if [ "$name" = build ]; then
  all=($(targets))
  build_targets "${all[@]}"
  exit 0
fi
if [ "$name" = all ]; then
  all=($(targets))
  build_targets "${all[@]}"
  failed=0
  for t in "${all[@]}"; do run "$t" || failed=1; done
  exit "$failed"
fi
build_targets "$name"
run "$name"
