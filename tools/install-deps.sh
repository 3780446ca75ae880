#!/usr/bin/env bash
# Installs every Debian package the project needs, and only those that are missing, then builds the
# editor control's library (QScintilla, tools/qscintilla/build.sh) into the user's cache if it is not
# there yet, and puts the source of the engine's HTML parser (libgumbo, tools/gumbo/fetch.sh) there.
# Idempotent and quiet when nothing is missing. Run as root or with sudo available.
# With --bench also the benchmarks' corpora.
set -euo pipefail

PACKAGES=(
  # tool chain
  g++ cmake ninja-build ccache pkg-config git python3
  # the linker both compilers use (much faster on the many test programs)
  lld
  clang-14 libclang-rt-14-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # the script benchmark runs Lua beside the interpreter
  lua5.4 liblua5.4-dev
  # text
  libicu-dev libpcre2-dev libxml2-dev libxml2-utils
  # the Unicode data files the normalisation tests check against (NormalizationTest.txt.bz2, read with bzcat)
  unicode-data
  # spell checking (Hunspell and the American English dictionary the tests use)
  libhunspell-dev hunspell-en-us
  # secrets (Secret Service, optional at run time)
  libsecret-1-dev
  # network
  libcurl4-openssl-dev libssl-dev
  # cookies: public-suffix checks (with the Debian list)
  libpsl-dev publicsuffix
  # engine library and the GUI layers
  qt6-base-dev libtidy-dev tidy
  # (its HTML parser, libgumbo, is built from source: tools/gumbo/fetch.sh fetches it with curl)
  # the editor control's library is built from Debian's source archive of QScintilla 2.13.3 without
  # its assertions (tools/qscintilla/build.sh: downloaded, checked, patched, built with qmake6)
  curl patch make qmake6
  # the integrated web browser (preview and browsing)
  qt6-webengine-dev
  # toolbar icons when the desktop names no icon theme (Qt looks them up by freedesktop names;
  # the theme's icons are SVG, drawn by Qt's SVG icon engine)
  breeze-icon-theme libqt6svg6
  # the desktop's file associations: desktop entries, xdg-mime and the shared MIME database
  desktop-file-utils xdg-utils shared-mime-info
  # screenshots of windows in the tests (a virtual X server and its fonts), and a window manager
  # that frames the windows of the screen-fit test
  xvfb xauth fonts-dejavu-core openbox
  # the text of printed PDF files in the printing tests
  poppler-utils
  # the link checker's test server (https with certificates it makes)
  python3-cryptography
  # the batch report tests: its style sheet and pages parsed by outside parsers
  python3-tinycss2 python3-html5lib
  # the hostile-site report test opens the written pages in a headless browser
  chromium
  # public data the generator of the engine's lookup tables reads (tools/gen-engine-tables.py)
  node-mdn-data
)

# Peers and data the benchmarks use: installed only for "install-deps.sh --bench" (tools/bench.sh).
# The engine's corpus benchmark validates Debian's Python (530 HTML pages) and PostgreSQL (1173) documentation;
# the download benchmark runs curl's command-line client beside the HTTP client; the batch
# validation benchmark runs the Nu HTML checker (npm's vnu-jar, tools/bench.sh) on Debian's Java.
BENCH_PACKAGES=(
  linkchecker python3.11-doc postgresql-doc-15 curl default-jre-headless npm
  # the script benchmark's JSON round trip gives Lua its JSON module
  lua-cjson
)
if [ "${1:-}" = "--bench" ]; then
  PACKAGES+=("${BENCH_PACKAGES[@]}")
fi

missing=()
for p in "${PACKAGES[@]}"; do
  # A machine whose Node.js comes from another source has npm with it, and Debian's npm package
  # conflicts with that Node.js.
  if [ "$p" = npm ] && command -v npm >/dev/null 2>&1; then
    continue
  fi
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Nothing to do when the library of this source and these patches is built already.
bash "$(dirname "$0")/qscintilla/build.sh" >/dev/null
bash "$(dirname "$0")/gumbo/fetch.sh" >/dev/null
