"""Wine's known faults, told apart from every other failure.

Two faults of Wine's own lose a run's verdict without the program being at
fault:

- At its end. Now and then the Unix process under a Windows program that
  has already ended dies on its way out, in the C library's exit handlers:
  the program's output is complete and its exit code already handed to the
  wineserver, and then Wine's loader prints

    Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion `ns != LM_ID_BASE || i == nloaded' failed!

  and the process ends with status 127 instead of the program's own code.

- At its start. Once, under load, Wine did not start the program at all:
  its whole output was the complaint of Wine's start.exe (in the prefix's
  language) that ShellExecuteEx had failed with an internal error, and the
  status was 1. None of our programs calls start.exe or prints that name.

The harness then runs that program (a test program under tests/wine-run,
a registration of the stand-in) or that case (a Python suite's case, which
makes its files and prefix anew) once more, and says so on a line
"wine-retry: ..." that scripts/test repeats in its summary. Nothing else is
ever retried: any other status or output is the program's own failure.

usage: wine_fault.py STATUS OUTPUT_FILE WHAT
    exits 0 after noting the retry of WHAT when STATUS and the output in the
    file are one of these faults, 1 otherwise (for the shell scripts that
    run programs under Wine).
"""

import os
import re
import sys

EXIT_STATUS = 127
EXIT_SIGNATURE = re.compile(r"^Inconsistency detected by ld\.so: dl-fini\.c: \d+: _dl_fini: "
                            r"Assertion `ns != LM_ID_BASE \|\| i == nloaded' failed!$")
# start.exe's complaint is a line or two of text and the failed call's line.
START_SIGNATURE = re.compile(r"\bShellExecuteEx\b")
START_COMPLAINT_LINES = 3


class WineExitFault(Exception):
    """A program under Wine ended by one of the faults above: its case is
    run again."""


def known_fault(status, output):
    """Which of Wine's faults ended a run with `status` and `output` (text,
    its error output or all it wrote), as a phrase for the retry's line; None
    when it was none of them."""
    lines = [line.rstrip("\r") for line in output.splitlines() if line.strip()]
    if status == EXIT_STATUS and lines and EXIT_SIGNATURE.match(lines[-1]):
        return "died in Wine's loader at its exit (status %d): %s" % (status, lines[-1])
    if status != 0 and 0 < len(lines) <= START_COMPLAINT_LINES and any(START_SIGNATURE.search(l) for l in lines):
        return "was never started by Wine's loader (status %d): %s" % (status, " / ".join(lines))
    return None


def check(program, status, output):
    """Raises WineExitFault when the run of `program` ended by a known fault."""
    if isinstance(output, bytes):
        output = output.decode("utf-8", "replace")
    fault = known_fault(status, output)
    if fault:
        raise WineExitFault("%s %s" % (os.path.basename(str(program)), fault))


def note_retry(what, reason):
    """Says that `what` runs again, on the output and in the run's list of
    retries (NS_WINE_RETRY_LOG), which scripts/test prints at its end."""
    line = "wine-retry: %s: %s" % (what, reason)
    print(line, file=sys.stderr, flush=True)
    log = os.environ.get("NS_WINE_RETRY_LOG")
    if log:
        with open(log, "a", encoding="utf-8") as f:
            f.write(line + "\n")


def main():
    status, output_file, what = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    with open(output_file, "rb") as f:
        fault = known_fault(status, f.read().decode("utf-8", "replace"))
    if not fault:
        sys.exit(1)
    note_retry(what, fault)
    sys.exit(0)


if __name__ == "__main__":
    main()
