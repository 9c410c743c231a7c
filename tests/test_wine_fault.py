"""The harness runs again only what one of Wine's known faults ended, once,
and says so; every other failure stands."""

import io
import os
import subprocess
import sys
import tempfile
import unittest
from contextlib import redirect_stderr

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import suite_verdict  # noqa: E402
import wine_fault  # noqa: E402

START_COMPLAINT = ("Приложение не может быть запущено, или нет приложения, связанного с данным файлом.\n"
                   "Вызов ShellExecuteEx провалился: Внутренняя ошибка.\n")
ASSERTION = ("Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: "
             "Assertion `ns != LM_ID_BASE || i == nloaded' failed!")


class Recognition(unittest.TestCase):
    def test_only_the_exact_signatures(self):
        cases = [
            # (status, error output, the fault?)
            (127, "OK      a.txt\n2 entries, all sound\n" + ASSERTION + "\n", True),
            (127, ASSERTION.replace(": 87:", ": 91:"), True),  # another glibc's line number
            (127, ASSERTION + "\r\n\r\n", True),
            (1, ASSERTION, False),  # the program's own failure
            (0, ASSERTION, False),
            (127, ASSERTION + "\nwine: more output after it\n", False),  # not the last word
            (127, ASSERTION.replace("dl-fini.c", "dl-close.c"), False),  # another assertion
            (127, "wine: could not load kernel32.dll, status c0000135\n", False),
            (127, "", False),
            (1, START_COMPLAINT, True),  # the program never ran
            (1, START_COMPLAINT.replace("\n", "\r\n"), True),
            (0, START_COMPLAINT, False),
            # The program ran and wrote more than start.exe ever does.
            (1, "OK      a.txt\nOK      b.txt\n2 entries, all sound\n" + START_COMPLAINT, False),
            (1, "Приложение не может быть запущено.\n", False),  # no failed call named
        ]
        for status, output, fault in cases:
            with self.subTest(status=status, output=output):
                self.assertEqual(wine_fault.known_fault(status, output) is not None, fault)
                if fault:
                    with self.assertRaises(wine_fault.WineExitFault):
                        wine_fault.check("zipw.exe", status, output.encode())
                else:
                    wine_fault.check("zipw.exe", status, output.encode())

    def test_the_shell_scripts_verdict_and_its_note(self):
        with tempfile.TemporaryDirectory() as folder:
            log = os.path.join(folder, "retries.log")
            error_output = os.path.join(folder, "stderr")
            env = dict(os.environ, NS_WINE_RETRY_LOG=log)
            for status, text, expected in ((127, ASSERTION, 0), (127, "Segmentation fault", 1), (3, ASSERTION, 1)):
                with open(error_output, "w") as f:
                    f.write("[  PASSED  ] 20 tests.\n" + text + "\n")
                code = subprocess.run([sys.executable, os.path.join(HERE, "wine_fault.py"), str(status),
                                       error_output, "zip_writer_tests"], env=env,
                                      stderr=subprocess.DEVNULL).returncode
                self.assertEqual(code, expected, (status, text))
            with open(log) as f:
                lines = f.read().splitlines()
            self.assertEqual(len(lines), 1)
            self.assertTrue(lines[0].startswith("wine-retry: zip_writer_tests: "), lines[0])
            self.assertIn(ASSERTION, lines[0])


class Rerun(unittest.TestCase):
    """A suite of cases run by suite_verdict, as the Python suites run."""

    def verdict_of(self, *cases):
        with tempfile.TemporaryDirectory() as folder:
            log = os.path.join(folder, "retries.log")
            os.environ["NS_WINE_RETRY_LOG"] = log
            try:
                with redirect_stderr(io.StringIO()):
                    code = suite_verdict.run(cases, module=__name__)
            finally:
                del os.environ["NS_WINE_RETRY_LOG"]
            retried = open(log).read().splitlines() if os.path.exists(log) else []
        return code, [line.split(": ")[1] for line in retried]

    def test_a_case_the_fault_ended_runs_once_more_and_its_second_run_stands(self):
        Flaky.runs = 0
        self.assertEqual(self.verdict_of("Flaky.test_fault_then_pass", "Steady.test_passes"),
                         (0, [__name__ + ".Flaky.test_fault_then_pass"]))
        self.assertEqual(Flaky.runs, 2)

    def test_a_fault_twice_fails_and_other_failures_are_not_run_again(self):
        Flaky.runs = 0
        self.assertEqual(self.verdict_of("Flaky.test_fault_every_time"),
                         (1, [__name__ + ".Flaky.test_fault_every_time"]))
        self.assertEqual(Flaky.runs, 2)
        Flaky.runs = 0
        self.assertEqual(self.verdict_of("Flaky.test_fails_on_its_own"), (1, []))
        self.assertEqual(Flaky.runs, 1)


class Flaky(unittest.TestCase):
    """Cases the Rerun tests run; they fail on purpose, so the loader of this
    module's own run leaves them out (see load_tests)."""
    runs = 0

    def test_fault_then_pass(self):
        Flaky.runs += 1
        if Flaky.runs == 1:
            wine_fault.check("Nightshelf.exe", 127, ASSERTION)

    def test_fault_every_time(self):
        Flaky.runs += 1
        wine_fault.check("Nightshelf.exe", 127, ASSERTION)

    def test_fails_on_its_own(self):
        Flaky.runs += 1
        self.assertEqual(1, 2)


class Steady(unittest.TestCase):
    def test_passes(self):
        pass


def load_tests(loader, tests, pattern):
    suite = unittest.TestSuite()
    for case in (Recognition, Rerun):
        suite.addTests(loader.loadTestsFromTestCase(case))
    return suite


if __name__ == "__main__":
    suite_verdict.main()
