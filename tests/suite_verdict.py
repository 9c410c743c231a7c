"""How a Python suite of ours tells CTest what happened, in the exit code
CTest reads: 0 when cases ran and passed, 1 when any failed or when none ran
at all (unittest itself calls an empty run a success), and 77, which CTest
counts as skipped, when the cases of the entry were skipped. A case that can
be skipped therefore gets a CTest entry of its own, so that its skip never
hides among passes; the reason is printed on a line "skipped: ...", where
scripts/test finds it."""

import sys
import unittest

from wine_fault import WineExitFault, note_retry

SKIPPED = 77


def verdict(result):
    if not result.wasSuccessful():
        return 1
    if result.testsRun == 0:
        print("failed: no test ran")
        return 1
    if result.skipped:
        for case, reason in result.skipped:
            print("skipped: %s: %s" % (case.id().split(".", 1)[-1], reason))
        return SKIPPED
    return 0


def run(names=(), without=(), module="__main__"):
    """Runs the named cases of the module (all when none are named), less the
    cases named in `without`, and returns the verdict."""
    loader = unittest.TestLoader()
    if names:
        suite = loader.loadTestsFromNames(list(names), sys.modules[module])
    else:
        suite = loader.loadTestsFromModule(sys.modules[module])

    def cases(tests):
        for test in tests:
            if isinstance(test, unittest.TestSuite):
                yield from cases(test)
            else:
                yield test

    chosen = [case for case in cases(suite)
              if not any(case.id().endswith("." + name) for name in without)]
    runner = unittest.TextTestRunner(verbosity=2)
    result = runner.run(unittest.TestSuite(chosen))
    rerun_wine_exit_faults(runner, result)
    return verdict(result)


def rerun_wine_exit_faults(runner, result):
    """Runs once more each case that a known Wine fault ended
    (tests/wine_fault.py), and lets the second run's outcome stand for it.
    Any other failure stands as it is."""
    faulted = []
    for test, trace in list(result.errors):
        if WineExitFault.__name__ not in trace:
            continue
        case = getattr(test, "test_case", test)  # a sub-test stands for its case
        result.errors.remove((test, trace))
        if case not in faulted:
            faulted.append(case)
            note_retry(case.id(), trace.strip().splitlines()[-1])
    if not faulted:
        return
    # A case's other failures of the first run go with it: the second run
    # judges the case anew.
    result.failures[:] = [(t, tr) for t, tr in result.failures if getattr(t, "test_case", t) not in faulted]
    result.errors[:] = [(t, tr) for t, tr in result.errors if getattr(t, "test_case", t) not in faulted]
    again = runner.run(unittest.TestSuite(faulted))
    result.failures += again.failures
    result.errors += again.errors
    result.skipped += again.skipped


def split_without(args):
    """Takes "--without CASE" pairs out of `args`; returns the cases left
    out. What remains in `args` names the cases to run."""
    without = []
    while "--without" in args:
        at = args.index("--without")
        without.append(args[at + 1])
        del args[at:at + 2]
    return without


def main():
    """For a suite's `if __name__ == "__main__"`: the cases named on the
    command line (all by default) less those after --without, and the exit
    code CTest reads."""
    args = sys.argv[1:]
    without = split_without(args)
    sys.exit(run(args, without))
