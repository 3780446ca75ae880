#!/usr/bin/env python3
"""A test program built from several test sources runs, for each source's CTest entry, the tests of that
source and no other (tests/support/sourcemain.cpp): every test of the program belongs to exactly one
source, and GoogleTest's own filter narrows a source's tests further.
    source_selection_test.py <program> <source file name>..."""
import subprocess
import sys
import unittest

PROGRAM = sys.argv[1]
SOURCES = sys.argv[2:]


def listed(*args):
    out = subprocess.run([PROGRAM, "--gtest_list_tests", *args], check=True, capture_output=True, text=True).stdout
    names, suite = [], ""
    for line in out.splitlines():
        if not line.strip() or line.startswith("Note:"):
            continue
        if not line.startswith(" "):
            suite = line.split("#")[0].strip()
        else:
            names.append(suite + line.split("#")[0].strip())
    return names


class SourceSelection(unittest.TestCase):
    def test_each_test_belongs_to_exactly_one_source(self):
        everything = listed()
        self.assertGreater(len(everything), len(SOURCES))
        seen = []
        for source in SOURCES:
            own = listed(f"--orvane_source={source}")
            self.assertTrue(own, f"{source} lists no test")
            seen += own
        self.assertEqual(sorted(seen), sorted(everything))

    def test_googletest_filter_narrows_a_source(self):
        first, second = SOURCES[0], SOURCES[1]
        own = listed(f"--orvane_source={first}")
        self.assertEqual(listed(f"--orvane_source={first}", f"--gtest_filter={own[0]}"), [own[0]])
        self.assertEqual(listed(f"--orvane_source={first}", f"--gtest_filter=*-{own[0]}"), own[1:])
        # A test of another source is not run under this source's entry, even when named.
        other = listed(f"--orvane_source={second}")[0]
        self.assertEqual(listed(f"--orvane_source={first}", f"--gtest_filter={other}"), [])

    def test_a_source_the_program_lacks_is_refused(self):
        run = subprocess.run([PROGRAM, "--orvane_source=no_such_test.cpp"], capture_output=True, text=True)
        self.assertEqual(run.returncode, 2)
        self.assertIn("names no source of this program", run.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
