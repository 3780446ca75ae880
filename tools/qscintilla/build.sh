#!/usr/bin/env bash
# Builds the editor control's library, QScintilla, from its source with its assertions off and our
# patches applied, into the user's cache, and prints the folder it is in (lib/ and include/Qsci/).
# With --checked it builds the test build's copy instead, into lib-checked/ of the same folder (the
# headers are the same): the library's assertions on, but for the HTML lexer's ColourTo check below,
# which colourtocheck-left-out.diff takes out, so that the tests and random runs see every other
# invariant check of the control fail.
#
# Debian's own build of this library keeps the lexers' assertions, and its HTML/XML lexer asserts on
# ordinary page text (an entity written without its ';' followed by "<!", as in "AT&T<!-- x -->"):
# the assertion aborts the whole program, while the next line of the library skips the range it
# checks. Built with NDEBUG that text is coloured and the program goes on. The patches in this folder
# (applied in name order) mend what still goes wrong without the assertions.
#
# The source is Debian's archive of the same version, its sha256 checked before use. The result is
# kept per source, patches and this script, so that a second run (and every build folder) costs
# nothing; ccache is used when present. Run by tools/install-deps.sh and by CMake at configure time.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

version=2.13.3+dfsg
archive="qscintilla2_${version}.orig.tar.gz"
url="https://deb.debian.org/debian/pool/main/q/qscintilla2/${archive}"
sha256=ac0ad6e9fe452b56d8b6fd887a685edde4494b76ce40535a13073bcd45befdf1

cache="${ORVANE_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orvane-deps}"
# The folder keeps its name across changes of the patches, so that the build folders' include paths
# (and with them the compiler cache's entries) stay the same; its build-key file says what is in it.
prefix="$cache/qscintilla-$version"
patches=()
for p in "$here"/*.patch; do
  if [ -f "$p" ]; then patches+=("$p"); fi
done
checked=0
libdir=lib
keyfile=build-key
if [ "${1:-}" = --checked ]; then
  checked=1
  libdir=lib-checked
  keyfile=build-key-checked
  patches+=("$here/colourtocheck-left-out.diff")
fi
key="$(cat <(echo "$sha256 $checked") "$here/build.sh" "${patches[@]}" | sha256sum | cut -c1-16)"

built() {
  [ "$(cat "$prefix/$keyfile" 2>/dev/null)" = "$key" ] && [ -f "$prefix/$libdir/libqscintilla2_qt6.so" ] &&
    [ -f "$prefix/include/Qsci/qsciscintilla.h" ] && [ -f "$prefix/LICENSE" ]
}
if built; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
# One build at a time: several build folders may be configured at once.
exec 9>"$cache/qscintilla.lock"
flock 9
if built; then
  echo "$prefix"
  exit 0
fi

{
  bash "$here/../download-checked.sh" "$url" "$sha256" "$cache/$archive"

  if [ "$checked" = 1 ]; then
    echo "Building QScintilla $version with its assertions into $prefix/$libdir"
  else
    echo "Building QScintilla $version without assertions into $prefix"
  fi
  work="$cache/qscintilla-build-$libdir"
  rm -rf "$work"
  mkdir -p "$work"
  tar -xzf "$cache/$archive" -C "$work"
  src="$work/qscintilla2-$version"
  for p in "${patches[@]}"; do
    patch -d "$src" -p1 --quiet < "$p"
  done

  cxx="g++"
  if command -v ccache >/dev/null; then
    export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/orvane-ccache}"
    export CCACHE_BASEDIR="$work" CCACHE_NOHASHDIR=true
    cxx="ccache g++"
  fi
  mkdir -p "$work/build"
  # Qt's release configuration leaves NDEBUG out, which is what keeps the assertions in a plain build
  # (the checked one).
  defines="DEFINES+=NDEBUG"
  if [ "$checked" = 1 ]; then defines="DEFINES+="; fi
  (cd "$work/build" && qmake6 "$src/src/qscintilla.pro" CONFIG+=release "$defines" \
      "QMAKE_CXX=$cxx" "QMAKE_CXXFLAGS+=-g1" >/dev/null)
  make -s -C "$work/build" -j "${ORVANE_JOBS:-$(nproc)}" >/dev/null

  # The library's files are replaced by renaming (a program running on the old one keeps it); the
  # headers only when they differ, so that builds do not compile their sources again for nothing.
  rm -f "$prefix/$keyfile"
  mkdir -p "$prefix/$libdir" "$prefix/include"
  for f in "$work/build"/libqscintilla2_qt6.so*; do
    cp -P "$f" "$prefix/$libdir/.new" && mv -T "$prefix/$libdir/.new" "$prefix/$libdir/$(basename "$f")"
  done
  # Its licence, installed beside the library (cmake/OrvaneQScintilla.cmake).
  cp "$src/LICENSE" "$prefix/LICENSE"
  if ! diff -rq "$src/src/Qsci" "$prefix/include/Qsci" >/dev/null 2>&1; then
    rm -rf "$prefix/include/Qsci"
    cp -r "$src/src/Qsci" "$prefix/include/"
  fi
  rm -rf "$work"
  echo "$key" > "$prefix/$keyfile"
} >&2

echo "$prefix"
