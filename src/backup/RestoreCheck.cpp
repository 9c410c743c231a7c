#include "backup/RestoreCheck.h"

#include <exception>
#include <optional>
#include <string_view>

#include "backup/DumpCommand.h"
#include "backup/Messages.h"
#include "backup/RestoreRoom.h"
#include "backup/RestoreScratch.h"
#include "backup/RunLog.h"
#include "win/HiddenProcess.h"
#include "win/Win32Error.h"
#include "zip/FileSystem.h"
#include "zip/ZipCheck.h"
#include "zip/ZipWriter.h"

namespace ns {

namespace {

constexpr uint64_t Megabyte = 1024 * 1024;

std::string Line(std::string_view text) { return std::string(text) + "\r\n"; }

TRestoreCheckOutcome Failed(const std::string& why) {
  std::string lines = Line(MessageRestoreFailed) + why;
  if (lines.size() < 2 || lines.compare(lines.size() - 2, 2, "\r\n") != 0) lines += "\r\n";
  return {TRestoreVerdict::Failed, lines};
}

// The folder the check loads in: its own folder's parent.
std::string LoadFolderOf(const std::string& scratchRoot) {
  return scratchRoot.substr(0, scratchRoot.find_last_of('\\'));
}

// The one time limit of a check's designer runs, back to back: a check may
// not hold the rest of the queue for twice the designer's limit.
class TDeadline {
 public:
  explicit TDeadline(DWORD limitMs) : limitMs_(limitMs), start_(GetTickCount64()) {}
  DWORD RemainingMs() const {
    if (limitMs_ == INFINITE) return INFINITE;
    const ULONGLONG spent = GetTickCount64() - start_;
    return spent >= limitMs_ ? 0 : static_cast<DWORD>(limitMs_ - spent);
  }

 private:
  DWORD limitMs_;
  ULONGLONG start_;
};

// Why the designer's run did not end well, or nothing when it did.
std::optional<std::string> DesignerFault(const std::string& commandLine, const TDeadline& deadline,
                                         const std::string& log, std::string_view stopped) {
  DWORD startError = 0;
  switch (RunHiddenAndWait(commandLine, deadline.RemainingMs(), &startError)) {
    case TRunResult::Succeeded:
      return std::nullopt;
    case TRunResult::NotStarted:
      return Line(MessageDesignerNotStarted) + SystemErrorText(startError);
    case TRunResult::TimedOut:
      return std::string(stopped);
    case TRunResult::Failed:
      break;
  }
  return ReadDesignerLog(log).value_or(std::string(MessageRestoreLeftNoLog));
}

}  // namespace

TRestoreCheckOutcome CheckByRestore(const TRestoreCheckRequest& request) {
  try {
    const TDeadline deadline(request.TimeLimitMs);
    std::optional<TRestoreScratch> scratch;
    {
      // Read under the archive's lock: a writer packing into it meanwhile
      // waits, instead of failing to put its archive in place.
      std::unique_ptr<TLock> lock = LockArchiveFile(SystemFileSystem(), request.Archive, DefaultLockWaitMs);
      TZipChecker checker(SystemFileSystem(), request.Archive);
      const TZipEntry* entry = checker.Find(request.EntryName);
      if (!entry) {
        return Failed(Line(MessageRestoreUnreadable) + request.Archive + ": нет файла " + request.EntryName);
      }
      // A folder named for the checks that is not there is a setting to
      // mend, not a lack of room: the night says so instead of passing.
      if (!request.FreeBytes) {
        return Failed(Line(MessageRestoreFolderUnusable) + LoadFolderOf(request.ScratchRoot));
      }
      const uint64_t needed = RestoreCheckRoom(entry->uncompressedSize, request.InfobaseBytes);
      if (needed > *request.FreeBytes) {
        return {TRestoreVerdict::Skipped, Line(std::string(MessageRestoreNoRoom) + " (нужно " +
                                               std::to_string((needed + Megabyte - 1) / Megabyte) + " МБ, свободно " +
                                               std::to_string(*request.FreeBytes / Megabyte) + " МБ).")};
      }
      scratch.emplace(request.ScratchRoot);
      // The archive's data is what is proven: a damaged entry fails here,
      // before the designer is started at all.
      if (std::optional<std::string> fault = checker.Extract(*entry, SystemFileSystem(), scratch->Dump())) {
        return Failed(Line(MessageRestoreUnreadable) + request.Archive + ": " + *fault);
      }
    }
    if (auto fault =
            DesignerFault(CreateInfobaseCommandLine(request.Executable, scratch->Infobase(), scratch->CreateLog()),
                          deadline, scratch->CreateLog(), MessageRestoreStopped)) {
      return Failed(Line(MessageRestoreNoInfobase) + *fault);
    }
    if (auto fault = DesignerFault(
            RestoreCommandLine(request.Executable, scratch->Infobase(), scratch->Dump(), scratch->RestoreLog()),
            deadline, scratch->RestoreLog(), MessageRestoreStopped)) {
      return Failed(*fault);
    }
    return {TRestoreVerdict::Loaded, Line(MessageRestoreLoaded)};
  } catch (const std::exception& error) {
    return Failed(error.what());
  }
}

}  // namespace ns
