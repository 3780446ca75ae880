#!/usr/bin/env python3
"""Sorts the sources of one library or test program into the groups compiled as one translation unit
(cmake/OrvaneHelpers.cmake, orvane_unity_groups).

Sources compiled together see each other's file-level names: two helpers of the same name in two
anonymous namespaces would clash, or one source's call could find the other's overload. So no group
holds two sources that declare the same name at file level (a function, class, struct, enum, alias,
constant or macro, or a test of the same suite and name), and a source with a file-level `using
namespace` is a group of its own. Names are read from declarations that start a line, as this
project writes them; a name read too often only makes the groups smaller.

    unity-groups.py <group size> <source folder> <source>...
prints one line per source: "<group number> <source>".
"""
import os
import re
import sys

DECLARATIONS = [
    # class Name, struct Name, enum [class] Name, union Name (a definition or a declaration)
    re.compile(r"^(?:template\s*<[^>]*>\s*)?(?:class|struct|union|enum(?:\s+class|\s+struct)?)\s+(\w+)", re.M),
    # using Name = ...;
    re.compile(r"^using\s+(\w+)\s*=", re.M),
    # using some::Name; (a name brought in from a namespace)
    re.compile(r"^using\s+(?!namespace\b)[\w:]*::(\w+)\s*;", re.M),
    # #define NAME
    re.compile(r"^\s*#\s*define\s+(\w+)", re.M),
    # a function: [specifiers] type name( ... at the start of a line
    re.compile(r"^(?!return\b|else\b|if\b|for\b|while\b|switch\b|case\b|using\b|namespace\b|TEST|INSTANTIATE|TYPED_)"
               r"[A-Za-z_][\w:<>,\s\*&]*?[\s\*&](\w+)\s*\(", re.M),
    # a variable or constant: [specifiers] type name = / { / [ / ;
    re.compile(r"^(?!return\b|using\b|namespace\b)(?:static\s+|inline\s+|constexpr\s+|const\s+|thread_local\s+)*"
               r"[A-Za-z_][\w:<>,\*&]*(?:\s*<[^;=]*>)?\s+[\*&]?(\w+)\s*(?:=|\{|\[|;)", re.M),
]
TEST = re.compile(r"^\s*(?:TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\s*\(\s*(\w+)\s*,\s*(\w+)\s*\)", re.M)
USING_NAMESPACE = re.compile(r"^using\s+namespace\b", re.M)
ALIAS = re.compile(r"^using\s+(\w+)\s*=[^;]*;", re.M)
# The project's own headers a source includes.
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
IGNORED = {"main", "operator"}


def read_names(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    includes = INCLUDE.findall(text)
    # Comments and string contents name nothing.
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = re.sub(r'R"(\w*)\(.*?\)\1"', '""', text, flags=re.S)
    text = re.sub(r'"(?:[^"\\\n]|\\.)*"', '""', text)
    names = set()
    for pattern in DECLARATIONS:
        names.update(m.group(1) for m in pattern.finditer(text))
    names.update(f"{m.group(1)}_{m.group(2)}_Test" for m in TEST.finditer(text))
    # The same alias of the same type may be declared twice.
    aliases = {m.group(1): " ".join(m.group(0).split()) for m in ALIAS.finditer(text)}
    return names - IGNORED, bool(USING_NAMESPACE.search(text)), includes, aliases


def resolve(header, including, root):
    """The file a quoted include names: under the source folder, or beside the file that includes it."""
    for candidate in (os.path.join(root, header), os.path.join(os.path.dirname(including), header)):
        if os.path.isfile(candidate):
            return os.path.normpath(candidate)
    return None


HEADER = "a project header"
_read = {}
_resolved = {}
_header_names = {}
_open_headers = set()


def read_cached(path):
    if path not in _read:
        _read[path] = read_names(path)
    return _read[path]


def resolve_cached(header, including, root):
    key = (header, os.path.dirname(including))
    if key not in _resolved:
        _resolved[key] = resolve(header, including, root)
    return _resolved[key]


def header_names(path, root):
    """Every file-level name a project header brings: its own and those of the headers it includes,
    with whether that set is whole (a header met again inside its own includes adds nothing there, so
    a set made inside such a cycle is not kept for other includers)."""
    if path in _header_names:
        return _header_names[path], True
    if path in _open_headers:
        return frozenset(), False
    _open_headers.add(path)
    names, _, includes, _ = read_cached(path)
    total = set(names)
    whole = True
    for header in includes:
        header_path = resolve_cached(header, path, root)
        if header_path is None:
            continue
        more, more_whole = header_names(header_path, root)
        total |= more
        whole = whole and more_whole
    _open_headers.discard(path)
    if whole:
        _header_names[path] = frozenset(total)
    return total, whole


def names_of(path, root):
    """The file-level names a source brings, each with where it is declared: the source itself, or
    HEADER for a project header it includes. Names of headers are names of the whole program (two headers
    that declare one name declare one thing), and a source that declares a name one of its headers
    declares (a function it defines) declares that same one. A name a source declares of its own, in a
    unit with a source that takes that name from a header, would hide it there, so the two are kept
    apart."""
    names, alone, includes, aliases = read_cached(path)
    found = {}
    for header in includes:
        header_path = resolve_cached(header, path, root)
        if header_path is None:
            continue
        for name in header_names(header_path, root)[0]:
            found[name] = HEADER
    for name in names:
        found.setdefault(name, aliases.get(name, path))
    return found, alone, includes


def main():
    size = max(1, int(sys.argv[1]))
    root = sys.argv[2]
    groups = []  # [{name: where declared}, count, alone]
    for source in sys.argv[3:]:
        names, alone, _ = names_of(source, root)
        chosen = None
        if not alone:
            for number, (declared, count, single) in enumerate(groups):
                if single or count >= size:
                    continue
                if all(declared.get(name, origin) == origin for name, origin in names.items()):
                    chosen = number
                    break
        if chosen is None:
            groups.append([{}, 0, alone])
            chosen = len(groups) - 1
        groups[chosen][0].update(names)
        groups[chosen][1] += 1
        print(chosen, source)


if __name__ == "__main__":
    main()
