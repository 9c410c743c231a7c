#pragma once
// Other processes at an archive while a test writes or reads it: each is a
// helper program beside the test's own, started with its arguments, the
// name of an event it sets once it has the archive (locked or open), and
// how long it keeps it.
#include <windows.h>

#include <string>

#include "win/UniqueHandle.h"

namespace ns::test {

// Starts `program` (a file name beside the test's program) with `arguments`
// (already quoted), and returns its process once it has set its event.
UniqueHandle StartArchiveHelper(const std::string& program, const std::string& arguments, int holdMs);

// Starts hold_archive_process: another writer that holds `archive`'s lock
// for `holdMs` and then puts `replacement` in its place. Returns its process
// once it holds the lock.
UniqueHandle HoldArchive(const std::string& archive, const std::string& replacement, int holdMs);

// Waits for a helper to end; its exit code.
DWORD ExitCodeOfHolder(const UniqueHandle& process);

}  // namespace ns::test
