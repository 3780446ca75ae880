#!/usr/bin/env bash
# Screenshots of the validator engine's own windows (every options page, the configuration editor, the
# questions, the Tidy dialog and the spelling options) drawn by a virtual X server, for review.
# Usage: bash tools/engine-screenshots.sh [output folder]   (default: build/engine-screenshots)
# Builds the engine's dialog tests in build/asan when needed; they open each window and save it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
build="${ORVANE_BUILD_DIR:-build/asan}"
out="$(realpath -m "${1:-build/engine-screenshots}")"

bash tools/install-deps.sh
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON -DORVANE_TESTS=ON >/dev/null
fi
cmake --build "$build" --target engine_dialogs_test qelvalidator -j "${ORVANE_JOBS:-4}"

rm -f "$build"/screenshots/engine-*.png
ASAN_OPTIONS="halt_on_error=1:detect_leaks=1" LSAN_OPTIONS="suppressions=$here/tests/lsan.supp" \
  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/engine/engine_dialogs_test"

mkdir -p "$out"
cp "$build"/screenshots/engine-*.png "$out"/
echo "$(ls "$out"/engine-*.png | wc -l) screenshots in $out"
