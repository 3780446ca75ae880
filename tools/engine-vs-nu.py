#!/usr/bin/env python3
"""Compares the engine's messages with the Nu HTML checker's on whole corpora of real pages (a
report, not a test): Debian's Python documentation (python3.11-doc) and PostgreSQL documentation
(postgresql-doc-15), or a folder given with --pages.

Per corpus: for each error of the Nu checker, does the engine report an error on the same line
(recall)? For each error of the engine, is there a Nu error on that line (else it counts as a false
error; --show of them are printed with their page, line and text)? How many of the engine's messages
only describe a repair of libtidy's ("inserting ...", "missing </x> before ...", "trimming empty ...",
"replacing ...")? Warnings of the engine on lines where the Nu checker says nothing are counted too.

The engine is the release build's library (tools/bench.sh builds it), loaded with ctypes the way
the program loads it: by absolute path, entry points by name. The Nu checker is npm's "vnu-jar",
run with Debian's Java; it is installed into $XDG_CACHE_HOME/orvane/vnu on first use.

  tools/engine-vs-nu.py [--corpus python|postgresql|all] [--pages DIR] [--count N (0: all)]
                        [--show 20] [--library PATH] [--vnu PATH/vnu.jar]
"""
import argparse
import ctypes
import random
import json
import os
import re
import subprocess
import sys
from collections import Counter, defaultdict
from pathlib import Path

HERE = Path(__file__).resolve().parent.parent


def constants():
    """The named keys of the engine's public header."""
    text = (HERE / "engine/include/qelvalidator.h").read_text()
    return {m.group(1): int(m.group(2), 0)
            for m in re.finditer(r"inline constexpr u?int32_t (k\w+) = (0x[0-9A-Fa-f]+|-?\d+);", text)}


def u16(text):
    return ctypes.create_string_buffer((text + "\0").encode("utf-16-le"))


def read_u16(pointer):
    if not pointer:
        return ""
    units = []
    p = ctypes.cast(pointer, ctypes.POINTER(ctypes.c_uint16))
    i = 0
    while p[i]:
        units.append(p[i])
        i += 1
    return bytes(b for u in units for b in u.to_bytes(2, "little")).decode("utf-16-le", "replace")


class Engine:
    def __init__(self, library):
        self.k = constants()
        self.lib = ctypes.CDLL(str(library), mode=os.RTLD_LOCAL | os.RTLD_NOW)
        i32, ptr = ctypes.c_int32, ctypes.c_void_p
        sig = {
            "QELSetInteger3": (i32, [i32, i32]), "QELGetNewHandle": (i32, [i32]),
            "QELHTMLConfiguration": (i32, [ctypes.c_ssize_t, i32, ctypes.c_uint32]),
            "QELSetInteger": (i32, [i32, i32, i32]), "QELSetStringW": (i32, [i32, i32, ptr]),
            "QELSetFlag": (i32, [i32, i32, ctypes.c_uint32, i32]),
            "QELRunJob": (i32, [ctypes.c_ssize_t, i32, i32, i32]), "QELFreeHandle": (i32, [i32, i32]),
            "QELGetIntegerEZ": (i32, [i32, i32]), "QELGetInteger2EZ": (i32, [i32, i32, i32]),
            "QELGetString2W": (ptr, [i32, i32, i32]), "QELGetStringW": (ptr, [i32, i32]),
        }
        for name, (res, args) in sig.items():
            f = getattr(self.lib, name)
            f.restype, f.argtypes = res, args
        k = self.k
        self.lib.QELSetInteger3(k["kEngIdentification"], k["kEditorIdentification"])
        self.cfg = self.lib.QELGetNewHandle(k["kKindEditorConfiguration"])
        self.lib.QELHTMLConfiguration(0, self.cfg, k["kOpLoad"])

    def messages(self, path):
        """(type, line, text) of each message of a validation in file mode."""
        k, lib = self.k, self.lib
        job = lib.QELGetNewHandle(k["kKindJob"])
        lib.QELSetInteger(job, k["kJobKind"], 6)
        name = u16(str(path))
        lib.QELSetStringW(job, k["kJobName"], ctypes.cast(name, ctypes.c_void_p))
        for bit in (0x10, 0x800, 0x2):
            lib.QELSetFlag(job, k["kFlagsJob"], bit, 1)
        res = lib.QELRunJob(0, self.cfg, job, 0)
        out = []
        if res >= 1:
            for i in range(1, lib.QELGetIntegerEZ(res, k["kResMessages"]) + 1):
                out.append((lib.QELGetInteger2EZ(res, k["kMsgType"], i), lib.QELGetInteger2EZ(res, k["kMsgLine"], i),
                            read_u16(lib.QELGetString2W(res, k["kResMessageText"], i))))
            lib.QELFreeHandle(res, 0)
        else:
            print(f"  the engine failed on {path} ({res}): {read_u16(lib.QELGetStringW(job, k['kJobFailureDetail']))}")
        lib.QELFreeHandle(job, 0)
        return out


def vnu_jar(given):
    if given:
        return Path(given)
    cache = Path(os.environ.get("XDG_CACHE_HOME", Path.home() / ".cache")) / "orvane" / "vnu"
    jar = cache / "node_modules/vnu-jar/build/dist/vnu.jar"
    if not jar.exists():
        cache.mkdir(parents=True, exist_ok=True)
        print(f"Installing vnu-jar into {cache} ...", file=sys.stderr)
        subprocess.run(["npm", "install", "--prefix", str(cache), "--no-audit", "--no-fund", "--ignore-scripts", "vnu-jar"],
                       check=True, stdout=subprocess.DEVNULL)
    return jar


def nu_messages(jar, files):
    """{path: [(type, line, text)]}; type "error" or "warning" (info messages with the warning subtype)."""
    run = subprocess.run(["java", "-jar", str(jar), "--format", "json", "--stdout", *map(str, files)],
                         capture_output=True, text=True)
    out = defaultdict(list)
    for m in json.loads(run.stdout or "{}").get("messages", []):
        url = m.get("url", "")
        path = url[len("file:"):] if url.startswith("file:") else url
        kind = "error" if m.get("type") == "error" else "warning" if m.get("subType") == "warning" else None
        if kind:
            out[os.path.realpath(path)].append((kind, m.get("lastLine", m.get("firstLine", 0)), m.get("message", "")))
    return out


CORPORA = {
    "python": ("/usr/share/doc/python3.11/html", "python3.11-doc"),
    "postgresql": ("/usr/share/doc/postgresql-doc-15/html", "postgresql-doc-15"),
}
REPAIR = re.compile(r"^(inserting |missing </?[^>]*> before|trimming empty|replacing )")


def compare(engine, jar, root, count, show):
    pages = sorted(Path(root).rglob("*.html"))
    if not pages:
        return None
    step = max(1, len(pages) // count) if count else 1
    sample = [p.resolve() for p in (pages[::step][:count] if count else pages)]
    nu = {}
    for k in range(0, len(sample), 400):  # the Nu checker in batches, to keep its command line short
        nu.update(nu_messages(jar, sample[k:k + 400]))

    nu_errors = found = false_errors = engine_errors = quiet_warnings = engine_warnings = repairs = 0
    missed, unmatched, false_list = Counter(), Counter(), []
    for page in sample:
        ours = engine.messages(page)
        theirs = nu.get(str(page), [])
        nu_error_lines = {line for kind, line, _ in theirs if kind == "error"}
        nu_lines = {line for _, line, _ in theirs}
        our_error_lines = {line for t, line, _ in ours if t == 1}
        page_errors = [m for m in theirs if m[0] == "error"]
        found += sum(1 for _, line, _ in page_errors if line in our_error_lines)
        for _, line, text in page_errors:
            if line not in our_error_lines:
                missed[re.sub(r"“[^”]*”", "“…”", text)] += 1
        for _, line, text in ours:
            if REPAIR.search(text):
                repairs += 1
        for t, line, text in ours:
            if t == 1 and line not in nu_error_lines:
                false_list.append((page, line, text))
                unmatched[re.sub(r"\"[^\"]*\"|<[^>]*>", "…", text)] += 1
        nu_errors += len(page_errors)
        engine_errors += sum(1 for m in ours if m[0] == 1)
        false_errors += sum(1 for m in ours if m[0] == 1 and m[1] not in nu_error_lines)
        engine_warnings += sum(1 for m in ours if m[0] == 2)
        quiet_warnings += sum(1 for m in ours if m[0] == 2 and m[1] not in nu_lines)

    print(f"Pages: {len(sample)}")
    print(f"Nu errors: {nu_errors}; the engine reports an error on the same line for {found}"
          f" (recall {found / nu_errors:.1%})" if nu_errors else "Nu errors: none")
    print(f"Engine errors: {engine_errors}; on a line without a Nu error: {false_errors}")
    print(f"Engine warnings: {engine_warnings}; on a line where Nu says nothing: {quiet_warnings}")
    print(f"Engine messages that only describe a repair: {repairs}")
    if missed:
        print("\nNu errors the engine misses, most frequent first:")
        for text, n in missed.most_common(12):
            print(f"  {n:5}  {text[:160]}")
    if unmatched:
        print("\nEngine errors without a Nu error on their line, most frequent first:")
        for text, n in unmatched.most_common(12):
            print(f"  {n:5}  {text[:160]}")
    if false_list and show:
        print(f"\n{min(show, len(false_list))} of them, drawn evenly:")
        for page, line, text in random.Random(1).sample(false_list, min(show, len(false_list))):
            print(f"  {page.relative_to(Path(root).resolve())}:{line}: {text[:200]}")
    return found, nu_errors


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--corpus", choices=["python", "postgresql", "all"], default="all")
    ap.add_argument("--pages", help="a folder of pages instead of the corpora")
    ap.add_argument("--count", type=int, default=0, help="pages per corpus, drawn evenly (0: every page)")
    ap.add_argument("--show", type=int, default=20, help="false errors printed per corpus")
    ap.add_argument("--library", default=str(HERE / "build/bench/libqelvalidatorV180.so"))
    ap.add_argument("--vnu")
    args = ap.parse_args()

    engine = Engine(args.library)
    jar = vnu_jar(args.vnu)
    if args.pages:
        runs = [(args.pages, args.pages, None)]
    else:
        names = list(CORPORA) if args.corpus == "all" else [args.corpus]
        runs = [(name, *CORPORA[name]) for name in names]
    for name, root, package in runs:
        print(f"== {name} ({root})")
        if compare(engine, jar, root, args.count, args.show) is None:
            print(f"No pages under {root}" + (f" (apt-get install {package})." if package else "."))
        print()


if __name__ == "__main__":
    main()
