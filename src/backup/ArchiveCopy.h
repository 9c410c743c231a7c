#pragma once
// The second copy of the task's dump, in a folder of its own (another disk,
// a share), so that the backup outlives the server's disk. Only the task's
// own entry goes there, into the copy folder's archive of the same name,
// written by the program's ZIP writer under that archive's lock and read
// back. The entry carries its origin (computer and task) in its comment, so
// that several servers may share one copy folder: a copy never replaces an
// entry that another task or another computer put there.
#include <optional>
#include <string>

#include "zip/FileSystem.h"
#include "zip/ZipWriter.h"

namespace ns {

// Who made a copied entry, as its comment says it.
std::string DumpOrigin(const std::string& computer, const std::string& taskName);

struct TEntryCopyRequest {
  std::string Archive;     // the primary archive...
  std::string EntryName;   // ...and the task's entry in it
  std::string CopyFolder;
  std::string Origin;      // DumpOrigin of this task on this computer
  unsigned LockWaitMs = DefaultLockWaitMs;
};

// Copies the entry into the archive of the primary's name in the copy
// folder, reading the primary under its lock (a writer packing into it
// waits). An entry of that name with another origin, or none, and an
// archive there that cannot be read, are left as they are and the copy
// fails. Before that, leftovers of copies and rewrites cut off in the copy
// folder (a power loss, a killed process), of any day and any task, are
// removed when no writer holds their archive. Returns why the copy failed,
// in words for the task's log, or nothing.
std::optional<std::string> CopyDumpEntry(TFileSystem& fileSystem, const TEntryCopyRequest& request);

}  // namespace ns
