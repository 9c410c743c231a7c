"""Wine's one known fault at a program's end, told apart from every other
failure.

Now and then the Unix process under a Windows program that has already
ended dies on its way out, in the C library's exit handlers: the program's
output is complete and its exit code already handed to the wineserver, and
then Wine's loader prints

    Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion `ns != LM_ID_BASE || i == nloaded' failed!

and the process ends with status 127 instead of the program's own code.
The verdict is lost with it, so the harness runs that program (a test
program under tests/wine-run) or that case (a Python suite's case, which
makes its files and prefix anew) once more, and says so on a line
"wine-retry: ..." that scripts/test repeats in its summary. Nothing else is
ever retried: any other status, or any other last line, is the program's
own failure.

usage: wine_fault.py STATUS ERROR_OUTPUT_FILE WHAT
    exits 0 after noting the retry of WHAT when STATUS and the file are this
    fault, 1 otherwise (for the shell scripts that run programs under Wine).
"""

import os
import re
import sys

EXIT_STATUS = 127
SIGNATURE = re.compile(r"^Inconsistency detected by ld\.so: dl-fini\.c: \d+: _dl_fini: "
                       r"Assertion `ns != LM_ID_BASE \|\| i == nloaded' failed!$")


class WineExitFault(Exception):
    """A program under Wine ended by the fault above: its case is run again."""


def fault_line(status, error_output):
    """The assertion's line when `status` and the error output (text) are
    this fault, else None."""
    if status != EXIT_STATUS:
        return None
    lines = [line.rstrip("\r") for line in error_output.splitlines() if line.strip()]
    return lines[-1] if lines and SIGNATURE.match(lines[-1]) else None


def check(program, status, error_output):
    """Raises WineExitFault when the run of `program` ended by the fault."""
    if isinstance(error_output, bytes):
        error_output = error_output.decode("utf-8", "replace")
    line = fault_line(status, error_output)
    if line:
        raise WineExitFault("%s ended, then died in Wine's loader at its exit (status %d): %s"
                            % (os.path.basename(str(program)), status, line))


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
    status, error_file, what = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    with open(error_file, "rb") as f:
        line = fault_line(status, f.read().decode("utf-8", "replace"))
    if not line:
        sys.exit(1)
    note_retry(what, "died in Wine's loader at its exit (status %d): %s" % (status, line))
    sys.exit(0)


if __name__ == "__main__":
    main()
