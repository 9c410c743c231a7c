#pragma once
// Starts hold_archive_process: another writer that holds `archive`'s lock
// for `holdMs` and then puts `replacement` in its place. Returns its process
// once it holds the lock.
#include <windows.h>

#include <string>

#include "win/UniqueHandle.h"

namespace ns::test {

UniqueHandle HoldArchive(const std::string& archive, const std::string& replacement, int holdMs);

// Waits for the process to end; its exit code.
DWORD ExitCodeOfHolder(const UniqueHandle& process);

}  // namespace ns::test
