#!/usr/bin/env python3
"""Sorts the failed tests of a CTest run (its --output-junit file) into two kinds.

A test whose own output shows LeakSanitizer's stop-the-world tracer crashing at the process's exit
("Tracer caught signal", then "LeakSanitizer has encountered a fatal error"), and no failure of its
own, failed through a fault of the sanitizer: it may run once more. Any other failed test failed for
real. A test that did not run (CTest's "notrun": its program missing, a fixture it needs failed) or
that ended in any other way than passing counts as failed: only "run" without a failure and
"disabled" are left out. Prints one line per failed test, "tracer <name>" or "failed <name>".
"""
import sys
import xml.etree.ElementTree as ET

TRACER = ("Tracer caught signal", "LeakSanitizer has encountered a fatal error")
# Signs in a test's output that it failed on its own, whatever the tracer did at the exit.
OWN_FAILURE = ("[  FAILED  ]", "ERROR: AddressSanitizer", "ERROR: LeakSanitizer: detected memory leaks",
               "runtime error:", "Failure\n")


def failed_tests(junit_path):
    """(name, kind) of every failed test of the run, kind "tracer" or "failed"."""
    out = []
    for case in ET.parse(junit_path).getroot().iter("testcase"):
        status = case.get("status", "")
        if status == "disabled" or (status == "run" and case.find("failure") is None):
            continue
        text = case.findtext("system-out") or ""
        tracer = all(sign in text for sign in TRACER) and not any(sign in text for sign in OWN_FAILURE)
        out.append((case.get("name", ""), "tracer" if tracer else "failed"))
    return out


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: ctest-failures.py <junit file>")
    for name, kind in failed_tests(sys.argv[1]):
        print(kind, name)
