#!/usr/bin/env python3
"""The installation runs: `cmake --install` of the build into a temporary folder (DESTDIR) gives a
program that starts, loads the validator engine library installed beside it and validates a page.

Usage: install_test.py <build folder>

The installed program is started offscreen in a fresh home with -debuglog and "-v page.html" (the
validate verb); its debug log records the status bar's texts, among them the validation's count of
errors. The test waits for that line (however long a loaded machine takes), reads from the process's
memory map that the engine library it loaded is the installed one, and then ends the program.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

BUILD = None
PREFIX = "/opt/orvane-install-test"
# The longest a step may take before the test gives up on an event that did not come.
EVENT_WAIT_S = 300

PAGE = ("<!DOCTYPE html>\n<html lang=\"en\"><head><title>Installed</title></head>\n"
        "<body><p>one<b>two</p><p>three</i></body></html>\n")


class InstalledProgram(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="orvane-install-")
        env = dict(os.environ, DESTDIR=os.path.join(cls.root, "dest"))
        done = subprocess.run(["cmake", "--install", BUILD, "--prefix", PREFIX], env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        cls.install_log = done.stdout
        cls.install_status = done.returncode
        cls.folder = os.path.join(cls.root, "dest", PREFIX.lstrip("/"), "lib", "orvane")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def test_install_puts_everything_the_program_loads_beside_it(self):
        self.assertEqual(self.install_status, 0, self.install_log)
        for name in ["orvane", "libqelvalidatorV180.so", "libqelvalidator-dialogs.so", "libqscintilla2_qt6.so.15",
                     "qelvalidator-data/validator.conf", "qelvalidator-data/messageids.conf",
                     "qelvalidator-data/linkchecker.conf", "qelvalidator-data/tidyprofiles.conf",
                     "qelvalidator-help/engine_rule_ids.htm", "ParserSchemes", "Inserters",
                     "licenses/QScintilla-LICENSE", "licenses/libgumbo-COPYING", "licenses/THIRD-PARTY-NOTICES.txt"]:
            with self.subTest(name=name):
                self.assertTrue(os.path.exists(os.path.join(self.folder, name)), name + " is not installed")
        with open(os.path.join(self.folder, "licenses", "libgumbo-COPYING")) as f:
            self.assertIn("Apache License", f.read())
        with open(os.path.join(self.folder, "licenses", "QScintilla-LICENSE")) as f:
            self.assertIn("GNU GENERAL PUBLIC LICENSE", f.read())
        # Every library the program and the engine need is found from the installed folder.
        for binary in ["orvane", "libqelvalidatorV180.so", "libqelvalidator-dialogs.so"]:
            with self.subTest(binary=binary):
                ldd = subprocess.run(["ldd", os.path.join(self.folder, binary)], stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True)
                self.assertNotIn("not found", ldd.stdout)

    def test_the_installed_program_validates_a_page_with_the_installed_engine(self):
        self.assertEqual(self.install_status, 0, self.install_log)
        work = os.path.join(self.root, "run")
        home = os.path.join(work, "home")
        os.makedirs(home)
        page = os.path.join(work, "page.html")
        with open(page, "w") as f:
            f.write(PAGE)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_STATE_HOME=os.path.join(home, ".local", "state"), XDG_CACHE_HOME=os.path.join(home, ".cache"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"), QT_QPA_PLATFORM="offscreen")
        # The program is ended by a signal once it has shown what the test waits for: no leak report then.
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        log = os.path.join(home, ".local", "state", "orvane", "QELDebugLog.txt")
        output = open(os.path.join(work, "output.txt"), "w+")
        program = subprocess.Popen([os.path.join(self.folder, "orvane"), "-debuglog", "-v", page], cwd=work, env=env,
                                   stdout=output, stderr=subprocess.STDOUT)
        try:
            result = None
            deadline = time.monotonic() + EVENT_WAIT_S
            while result is None and program.poll() is None and time.monotonic() < deadline:
                if os.path.exists(log):
                    with open(log, errors="replace") as f:
                        for line in f:
                            if " errors, " in line and " warnings" in line:
                                result = line.strip()
                if result is None:
                    time.sleep(0.2)
            if result is None:
                output.seek(0)
                text = open(log, errors="replace").read() if os.path.exists(log) else "(no debug log)"
                self.fail("no validation result (status %s); debug log:\n%s\noutput:\n%s"
                          % (program.poll(), text[-3000:], output.read()[-3000:]))
            # Two errors: the paragraph closed inside <b>, and the </i> that closes nothing.
            self.assertRegex(result, r"[1-9][0-9]* errors, ")
            self.assertNotIn(" 0 errors", result)
            with open("/proc/%d/maps" % program.pid) as f:
                engines = {line.split()[-1] for line in f if "libqelvalidatorV180.so" in line}
            self.assertEqual(engines, {os.path.join(self.folder, "libqelvalidatorV180.so")})
        finally:
            if program.poll() is None:
                program.send_signal(signal.SIGKILL)
            program.wait()
            output.close()


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: install_test.py <build folder>")
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main()
