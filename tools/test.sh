#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# (halting on the first error), and runs every test through CTest.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"

bash tools/install-deps.sh

build="${ORVANE_BUILD_DIR:-build/asan}"
jobs="${ORVANE_JOBS:-$(nproc)}"
# Tests run half as many again as there are processors: many of them wait on windows, servers and
# timers for much of their time, and at one test a processor the run left a third of the machine idle.
test_jobs="${ORVANE_TEST_JOBS:-$(( jobs + jobs / 2 ))}"
if command -v ccache >/dev/null; then
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/orvane-ccache}"
  ccache --max-size=5G >/dev/null 2>&1 || true
  # Paths relative to the checkout, so that clones in other folders share the cache.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
  export CCACHE_NOHASHDIR=true
fi

# Debug information of lines only (-g1): the sanitizers' reports name function, file and line as with
# full information, and the build compiles and links a good deal faster.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
  -DORVANE_SANITIZE=ON -DORVANE_TESTS=ON -DORVANE_SHARED_LAYERS=ON >/dev/null
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen
cd "$build"
junit="$(mktemp)"
trap 'rm -f "$junit"' EXIT
# The longest tests start first, so that they overlap the rest: CTest starts the tests of the highest
# COST first, and the test build gives the longest ones their measured seconds (tests/test-costs.txt);
# the others get CTest's own timings from their second run on.
# A failed test's output is kept from its end, where a sanitizer's last words are.
if ctest --output-on-failure -j "$test_jobs" --timeout 600 --test-output-truncation tail --output-junit "$junit" "$@"; then
  exit 0
fi
# LeakSanitizer's own stop-the-world tracer now and then crashes at a process's exit after every test in
# it passed ("Tracer caught signal 11", a fault of the sanitizer, not a leak report). Only the tests whose
# own output shows that crash, and no failure of their own, run once more; any other failed test fails
# the run, and a real failure fails again.
mapfile -t failures < <(python3 "$here/tools/ctest-failures.py" "$junit")
tracer=() failed=()
for line in "${failures[@]}"; do
  case "$line" in
    "tracer "*) tracer+=("${line#tracer }") ;;
    *) failed+=("${line#* }") ;;
  esac
done
status=0
if [ "${#failed[@]}" -gt 0 ] || [ "${#tracer[@]}" -eq 0 ]; then
  status=1
fi
if [ "${#tracer[@]}" -gt 0 ]; then
  echo "LeakSanitizer's tracer crashed at the exit of: ${tracer[*]}; these run once more."
  pattern="^($(IFS='|'; echo "${tracer[*]}"))\$"
  ctest --output-on-failure --timeout 600 -R "$pattern" || status=1
fi
if [ "${#failed[@]}" -gt 0 ]; then
  echo "Failed: ${failed[*]}"
fi
exit "$status"
