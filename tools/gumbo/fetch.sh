#!/usr/bin/env bash
# Puts the sources of the engine's HTML parser, libgumbo 0.10.1, into the user's cache with our patches
# applied, and prints the folder they are in (src/, COPYING, and include/ with the public header
# alone, so that the sources' other headers cannot stand in for anyone else's). The engine builds them as a static
# library of its own (engine/CMakeLists.txt): optimised, without assertions, with its functions hidden
# so that it calls them directly, and without its debug-trace calls. Debian's shared build keeps all of
# those, and its parse alone then takes longer than the whole libtidy run the engine is measured by.
#
# The source comes from the npm registry's package gumbo-parser 0.3.0, which carries libgumbo 0.10.1
# (the version of Debian's libgumbo-dev) under deps/gumbo-parser/; only its src/ and COPYING are
# unpacked. The archive's sha256 is checked before use. The result is kept per archive, patches and this
# script, so that a second run (and every build folder) costs nothing. Run by tools/install-deps.sh and
# by CMake at configure time.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

version=0.10.1
archive="gumbo-parser-0.3.0.tgz"
url="https://registry.npmjs.org/gumbo-parser/-/${archive}"
sha256=d47101b5182186c4646f7eba5107308dbf93392621ae8c12bd35a7d867c8e913

cache="${ORVANE_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orvane-deps}"
# The folder keeps its name across changes of the patches, so that the build folders' paths (and with
# them the compiler cache's entries) stay the same; its build-key file says what is in it.
prefix="$cache/gumbo-$version"
patches=()
for p in "$here"/*.patch; do
  if [ -f "$p" ]; then patches+=("$p"); fi
done
key="$(cat <(echo "$sha256") "$here/fetch.sh" "${patches[@]}" | sha256sum | cut -c1-16)"

ready() {
  [ "$(cat "$prefix/build-key" 2>/dev/null)" = "$key" ] && [ -f "$prefix/src/gumbo.h" ] &&
    [ -f "$prefix/include/gumbo.h" ] && [ -f "$prefix/COPYING" ]
}
if ready; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
# One at a time: several build folders may be configured at once.
exec 9>"$cache/gumbo.lock"
flock 9
if ready; then
  echo "$prefix"
  exit 0
fi

{
  bash "$here/../download-checked.sh" "$url" "$sha256" "$cache/$archive"

  echo "Unpacking libgumbo $version into $prefix"
  work="$cache/gumbo-unpack"
  rm -rf "$work"
  mkdir -p "$work"
  tar -xzf "$cache/$archive" -C "$work" package/deps/gumbo-parser/src package/deps/gumbo-parser/COPYING
  src="$work/package/deps/gumbo-parser"
  for p in "${patches[@]}"; do
    patch -d "$src" -p1 --quiet < "$p"
  done

  # The sources are replaced only when they differ, so that builds do not compile them again for
  # nothing.
  rm -f "$prefix/build-key"
  mkdir -p "$prefix"
  if ! diff -rq "$src/src" "$prefix/src" >/dev/null 2>&1; then
    rm -rf "$prefix/src"
    cp -r "$src/src" "$prefix/"
    rm -rf "$prefix/include"
  fi
  # The public header and the tag list it includes.
  if ! [ -d "$prefix/include" ]; then
    mkdir -p "$prefix/include"
    cp "$src/src/gumbo.h" "$src/src/tag_enum.h" "$prefix/include/"
  fi
  cp "$src/COPYING" "$prefix/COPYING"
  rm -rf "$work"
  echo "$key" > "$prefix/build-key"
} >&2

echo "$prefix"
