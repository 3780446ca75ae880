#!/usr/bin/env python3
"""The test command's sorting of failed tests: only a LeakSanitizer tracer crash with no failure of the
test's own is run again, and a test that did not run is a failure, never a pass."""
import importlib.util
import os
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
found = importlib.util.spec_from_file_location("ctest_failures", os.path.join(HERE, "..", "..", "tools", "ctest-failures.py"))
ctest_failures = importlib.util.module_from_spec(found)
found.loader.exec_module(ctest_failures)

TRACER_END = ("Tracer caught signal 11: addr=0x0 pc=0x7f0 sp=0x7f1\n"
              "==4242==LeakSanitizer has encountered a fatal error.\n"
              "==4242==HINT: For debugging, try setting environment variable LSAN_OPTIONS=verbosity=1:log_threads=1\n")
PASSED_RUN = "[==========] 3 tests from 1 test suite ran.\n[  PASSED  ] 3 tests.\n"


def case(name, status, out, failure=True):
    fail = '<failure message=""/>' if failure and status == "fail" else ""
    escaped = out.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    return f'<testcase name="{name}" classname="{name}" time="1" status="{status}">{fail}<system-out>{escaped}</system-out></testcase>'


class SortsFailedTests(unittest.TestCase):
    def sort(self, *cases):
        with tempfile.NamedTemporaryFile("w", suffix=".xml", delete=False) as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?><testsuite name="x" tests="1">' + "".join(cases) + "</testsuite>")
        try:
            return ctest_failures.failed_tests(f.name)
        finally:
            os.unlink(f.name)

    def test_kinds(self):
        rows = [
            # (what the test printed, its status, the kind it is sorted into; None: not a failure)
            (PASSED_RUN, "run", None),
            ("", "disabled", None),
            # A test that never ran (its program missing, a fixture it needs failed) has no result: it
            # fails the run instead of passing it unseen.
            ("", "notrun", "failed"),
            ("Unable to find executable: /b/tests/core/core_tests\n", "notrun", "failed"),
            # A status CTest may add later is not taken for a pass either.
            (PASSED_RUN, "", "failed"),
            (PASSED_RUN + TRACER_END, "fail", "tracer"),
            # A failure of the test's own fails the run even when the tracer crashed after it.
            ("x_test.cpp:12: Failure\nExpected equality\n[  FAILED  ] A.B\n" + TRACER_END, "fail", "failed"),
            ("==1==ERROR: AddressSanitizer: heap-use-after-free\n" + TRACER_END, "fail", "failed"),
            ("a.cpp:3:5: runtime error: signed integer overflow\n" + TRACER_END, "fail", "failed"),
            ("==1==ERROR: LeakSanitizer: detected memory leaks\n" + TRACER_END, "fail", "failed"),
            # Only half the tracer's words: not its crash.
            (PASSED_RUN + "Tracer caught signal 11\n", "fail", "failed"),
            # A time-out or a crash without the tracer.
            ("[ RUN      ] A.Slow\n", "fail", "failed"),
        ]
        for out, status, kind in rows:
            with self.subTest(out=out[:40], status=status):
                got = self.sort(case("t", status, out))
                self.assertEqual(got, [] if kind is None else [("t", kind)])

    def test_a_run_with_both_kinds_names_each_test_once(self):
        got = self.sort(case("a_ok", "run", PASSED_RUN), case("b_tracer", "fail", PASSED_RUN + TRACER_END),
                        case("c_real", "fail", "[  FAILED  ] C.D\n"), case("d_tracer", "fail", TRACER_END))
        self.assertEqual(got, [("b_tracer", "tracer"), ("c_real", "failed"), ("d_tracer", "tracer")])

    def test_a_test_that_did_not_run_beside_a_tracer_crash_fails_the_run(self):
        # The tracer's crash alone would be run again and pass; the test that never ran must still fail.
        got = self.sort(case("a_tracer", "fail", PASSED_RUN + TRACER_END), case("b_missing", "notrun", ""))
        self.assertEqual(got, [("a_tracer", "tracer"), ("b_missing", "failed")])


if __name__ == "__main__":
    unittest.main()
