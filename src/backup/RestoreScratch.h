#pragma once
// Where the restore check loads, and what it leaves there. Each check works
// in a place of its own under one folder that only the checks use (named
// RestoreScratchFolderName, in the folder the checks load in): no task's
// dump, log or lock can have that name, as they are always "<task>.dt",
// "<task>.log" or "<task>.lock". A check holds its place's lock file open,
// unshared, for as long as it runs; any other place found there was left by
// a check that is over (a power loss, a killed process, a task renamed or
// its check turned off since) and is removed by the next run of any task.
#include <string>
#include <string_view>

#include "win/UniqueHandle.h"

namespace ns {

inline constexpr std::string_view RestoreScratchFolderName = "Nightshelf restore check";

// The folder the checks load in: the store's "RestoreCheckFolder" when it
// names one, else the temporary folder.
std::string RestoreLoadFolder();

// The checks' own folder in `loadFolder` (with or without its trailing
// backslash).
std::string RestoreScratchRoot(const std::string& loadFolder);

// One check's place: a folder (the scratch infobase, the copied dump, the
// designer's logs) beside its lock file "<place>.lock".
class TRestoreScratch {
 public:
  // Takes a new place under `root`, creating `root` when missing. Throws
  // EWin32Error when it cannot.
  explicit TRestoreScratch(const std::string& root);
  // Removes the place with all it holds, then lets go of the lock (which
  // goes with it), then `root` if nothing else is left there.
  ~TRestoreScratch();
  TRestoreScratch(const TRestoreScratch&) = delete;
  TRestoreScratch& operator=(const TRestoreScratch&) = delete;

  const std::string& Infobase() const { return infobase_; }
  const std::string& Dump() const { return dump_; }
  const std::string& CreateLog() const { return createLog_; }
  const std::string& RestoreLog() const { return restoreLog_; }

 private:
  std::string root_;
  std::string place_;
  UniqueFile lock_;
  std::string infobase_;
  std::string dump_;
  std::string createLog_;
  std::string restoreLog_;
};

// Removes every place under `root` whose lock nobody holds, then `root`
// when that leaves it empty. A live check's place is left alone. Never
// throws.
void CollectRestoreLeftovers(const std::string& root) noexcept;

// CollectRestoreLeftovers in the temporary folder and in the folder the
// checks load in now (another one may have been named since).
void CollectRestoreLeftovers() noexcept;

}  // namespace ns
