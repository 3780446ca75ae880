#!/usr/bin/env python3
"""The grouping of sources into translation units (cmake/unity-groups.py): sources compiled together
never declare the same file-level name in two places."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "unity-groups.py")


class UnityGroups(unittest.TestCase):
    def groups(self, size, files, headers=None):
        with tempfile.TemporaryDirectory() as root:
            for name, text in (headers or {}).items():
                os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
                with open(os.path.join(root, name), "w") as f:
                    f.write(text)
            paths = []
            for name, text in files.items():
                path = os.path.join(root, name)
                with open(path, "w") as f:
                    f.write(text)
                paths.append(path)
            out = subprocess.run([sys.executable, SCRIPT, str(size), root, *paths], check=True,
                                 capture_output=True, text=True).stdout
            return {os.path.basename(line.split(" ", 1)[1]): int(line.split(" ", 1)[0]) for line in out.splitlines()}

    def test_names_kept_apart_and_shared(self):
        cases = [
            # (what, sources, headers, pairs in one group, pairs apart)
            ("distinct helpers share a unit",
             {"a.cpp": "namespace {\nint helperA(int x) { return x; }\n}\n", "b.cpp": "namespace {\nstruct Other {};\n}\n"},
             {}, [("a.cpp", "b.cpp")], []),
            ("the same function name in two sources",
             {"a.cpp": "namespace {\nstd::string narrow(std::u16string_view t) { return {}; }\n}\n",
              "b.cpp": "namespace {\nstd::string narrow(const std::u16string& t) { return {}; }\n}\n"},
             {}, [], [("a.cpp", "b.cpp")]),
            ("the same class name", {"a.cpp": "class TestWindow : public W {};\n", "b.cpp": "class TestWindow {};\n"},
             {}, [], [("a.cpp", "b.cpp")]),
            ("the same test of the same suite",
             {"a.cpp": "TEST(Suite, Name) {}\n", "b.cpp": "TEST(Suite, Name) {}\n", "c.cpp": "TEST(Suite, Other) {}\n"},
             {}, [("a.cpp", "c.cpp")], [("a.cpp", "b.cpp")]),
            ("an identical alias may be declared twice, another may not",
             {"a.cpp": "using T = BatchTarget;\n", "b.cpp": "using T = BatchTarget;\n", "c.cpp": "using T = Other;\n"},
             {}, [("a.cpp", "b.cpp")], [("a.cpp", "c.cpp")]),
            ("a name of an included test header against a source's own",
             {"a.cpp": '#include "tests/x/fakes.h"\n', "b.cpp": "class RecordingOpener {};\n",
              "c.cpp": '#include "tests/x/fakes.h"\n'},
             {"tests/x/fakes.h": "class RecordingOpener {};\n"}, [("a.cpp", "c.cpp")], [("a.cpp", "b.cpp")]),
            ("a name brought in by a using-declaration against a source's own helper",
             {"a.cpp": "using urltext::hexValue;\n", "b.cpp": "namespace {\nint hexValue(char16_t c) { return 0; }\n}\n"},
             {}, [], [("a.cpp", "b.cpp")]),
            ("a source's own helper would hide the header's name another source calls",
             {"a.cpp": "namespace {\nQString asciiLower(const QString& t) { return t; }\n}\n",
              "b.cpp": '#include "engine/texttools.h"\nint f() { return asciiLower(u"X").size(); }\n',
              "c.cpp": '#include "engine/texttools.h"\nstd::u16string asciiLower(std::u16string_view t) { return {}; }\n'},
             {"engine/texttools.h": "std::u16string asciiLower(std::u16string_view t);\n"},
             [("b.cpp", "c.cpp")], [("a.cpp", "b.cpp"), ("a.cpp", "c.cpp")]),
            ("two headers that declare one name declare one thing",
             {"a.cpp": '#include "x/a.h"\n', "b.cpp": '#include "x/b.h"\n'},
             {"x/a.h": "class Shared;\n", "x/b.h": "class Shared;\nclass Other {};\n"}, [("a.cpp", "b.cpp")], []),
            ("a file-level using-directive keeps a source alone",
             {"a.cpp": "using namespace orvane;\n", "b.cpp": "int x = 1;\n"}, {}, [], [("a.cpp", "b.cpp")]),
            ("names in comments and strings count for nothing",
             {"a.cpp": "// int narrow(int);\nconst char* k = \"class Foo\";\n", "b.cpp": "int narrow(int);\nclass Foo {};\n"},
             {}, [("a.cpp", "b.cpp")], []),
        ]
        for what, files, headers, together, apart in cases:
            with self.subTest(what):
                got = self.groups(8, files, headers)
                for x, y in together:
                    self.assertEqual(got[x], got[y], got)
                for x, y in apart:
                    self.assertNotEqual(got[x], got[y], got)

    def test_group_size(self):
        got = self.groups(2, {f"s{i}.cpp": f"int f{i}();\n" for i in range(5)})
        self.assertEqual(sorted(got.values()), [0, 0, 1, 1, 2])


if __name__ == "__main__":
    unittest.main()
