#pragma once
// The restore check: the proof that a backup can be restored. The dump is
// copied out of the archive just written (the archive is what is proven,
// not the file it was made from), the platform's designer makes an empty
// file infobase in a place of the check's own (RestoreScratch.h) and loads
// the dump into it. Whatever happens, the place is removed.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace ns {

struct TRestoreCheckRequest {
  std::string Executable;   // the designer's command, as the platform registered it
  std::string Archive;      // the archive just written...
  std::string EntryName;    // ...and the dump's entry in it
  std::string ScratchRoot;  // the checks' own folder where this one loads (RestoreScratchRoot)
  DWORD TimeLimitMs = INFINITE;  // for the whole check: both of the designer's runs
  // The task's infobase's size when it is a file infobase (RestoreCheckRoom).
  std::optional<uint64_t> InfobaseBytes;
  // Room left where the check loads; none when that folder cannot be used
  // (it does not exist, or the system cannot reach it).
  std::optional<uint64_t> FreeBytes;
};

enum class TRestoreVerdict {
  Loaded,   // the designer loaded the dump
  Failed,   // it could not: the backup is not proven
  Skipped,  // there was no room to try: the backup stands as it is
};

struct TRestoreCheckOutcome {
  TRestoreVerdict Verdict = TRestoreVerdict::Failed;
  // For the task's log and report, each line ending with CR LF.
  std::string Lines;
};

// Never throws: what fails is the outcome.
TRestoreCheckOutcome CheckByRestore(const TRestoreCheckRequest& request);

}  // namespace ns
