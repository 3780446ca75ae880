#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# (halting on the first error), and runs every test through CTest.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"

bash tools/install-deps.sh

build="${ORVANE_BUILD_DIR:-build/asan}"
jobs="${ORVANE_JOBS:-$(nproc)}"
if command -v ccache >/dev/null; then
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/orvane-ccache}"
  ccache --max-size=5G >/dev/null 2>&1 || true
  # Paths relative to the checkout, so that clones in other folders share the cache.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
  export CCACHE_NOHASHDIR=true
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON -DORVANE_TESTS=ON -DORVANE_SHARED_LAYERS=ON >/dev/null
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen
cd "$build"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ctest --output-on-failure -j "$jobs" --timeout 600 "$@" 2>&1 | tee "$log"; then
  exit 0
fi
# LeakSanitizer's own stop-the-world tracer now and then crashes at a process's exit after every test in
# it passed ("Tracer caught signal 11", a fault of the sanitizer, not a leak report): the tests that
# failed are run once more when that is what the log shows. A real failure fails again.
if grep -q "Tracer caught signal" "$log" && grep -q "LeakSanitizer has encountered a fatal error" "$log"; then
  echo "LeakSanitizer's tracer crashed at a test's exit: the failed tests run once more."
  ctest --output-on-failure --rerun-failed --timeout 600
else
  exit 1
fi
