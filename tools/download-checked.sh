#!/usr/bin/env bash
# Downloads a dependency's archive once into the dependency cache and checks it against the SHA-256
# its build script pins (tools/qscintilla/build.sh, tools/gumbo/fetch.sh):
#   download-checked.sh <url> <sha256> <file>
# A file already there with that sum is kept; a download with another sum is refused and removed.
set -euo pipefail
url="$1" sha256="$2" file="$3"
if [ -f "$file" ] && echo "$sha256  $file" | sha256sum -c --status; then
  exit 0
fi
echo "Downloading $url" >&2
rm -f "$file.part"
curl -fsSL --retry 3 -o "$file.part" "$url"
if ! echo "$sha256  $file.part" | sha256sum -c --status; then
  echo "error: $(basename "$file") does not have the expected sha256 $sha256" >&2
  rm -f "$file.part"
  exit 1
fi
mv "$file.part" "$file"
