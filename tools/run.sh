#!/usr/bin/env bash
# Installs what is missing, builds the program and its engine library without sanitizers in a
# folder of its own (build/run), and starts orvane with the arguments given to this script.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"

bash tools/install-deps.sh

build="${ORVANE_RUN_BUILD_DIR:-build/run}"
if command -v ccache >/dev/null; then
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/orvane-ccache}"
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
  export CCACHE_NOHASHDIR=true
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_SANITIZE=OFF -DORVANE_TESTS=OFF >/dev/null
cmake --build "$build" -j "${ORVANE_JOBS:-$(nproc)}" --target orvane qelvalidator
# The program loads libqelvalidatorV180.so from its own folder by absolute path.
exec "$build/orvane" "$@"
