#!/usr/bin/env bash
# Builds the benchmarks (optimised, no sanitizers) and runs them all, or those matching $1.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
bash tools/install-deps.sh --bench
# The Nu HTML checker for the batch validation benchmark, where tools/engine-vs-nu.py keeps it too.
vnu="${XDG_CACHE_HOME:-$HOME/.cache}/orvane/vnu"
if [ ! -f "$vnu/node_modules/vnu-jar/build/dist/vnu.jar" ]; then
  mkdir -p "$vnu"
  npm install --prefix "$vnu" --no-audit --no-fund --ignore-scripts vnu-jar >/dev/null
fi
if command -v ccache >/dev/null; then
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/orvane-ccache}"
  # Paths relative to the checkout, so that clones in other folders share the cache.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
  export CCACHE_NOHASHDIR=true
fi
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_BENCH=ON -DORVANE_TESTS=OFF >/dev/null
cmake --build "$build" -j "${ORVANE_JOBS:-$(nproc)}"
for b in "$build"/bench/*_bench; do
  "$b" --benchmark_filter="${1:-.}"
done
