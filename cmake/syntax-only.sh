#!/bin/sh
# Launcher of the test and benchmark programs in a build made with ORVANE_TESTS_SYNTAX_ONLY (CI's clang
# build): the compiler checks each source whole (every diagnostic, every template used), but makes no
# code, and nothing is linked; the object and the program are left empty for the build tool.
#   syntax-only.sh compile <launcher and compiler command...>   the command's "-c" becomes "-fsyntax-only"
#   syntax-only.sh link <link command...>                        the output (-o) is made empty, nothing runs
set -e
mode="$1"
shift
out=
prev=
for arg in "$@"; do
  if [ "$prev" = "-o" ]; then out="$arg"; fi
  prev="$arg"
done
if [ -z "$out" ]; then
  echo "syntax-only.sh: no output (-o) in: $*" >&2
  exit 2
fi
case "$mode" in
  compile)
    n=$#
    i=0
    while [ "$i" -lt "$n" ]; do
      arg="$1"
      shift
      if [ "$arg" = "-c" ]; then arg=-fsyntax-only; fi
      set -- "$@" "$arg"
      i=$((i + 1))
    done
    "$@"
    : >"$out"
    ;;
  link)
    : >"$out"
    ;;
  *)
    echo "syntax-only.sh: unknown mode $mode" >&2
    exit 2
    ;;
esac
